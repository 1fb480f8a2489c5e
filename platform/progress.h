// Showing the text screen while a long piece of work runs without waiting
// for keys (a log search): the host terminal normally shows the screen only
// when the program waits for a key.
#pragma once

namespace pc {

// Shows the changes of the text screen, at most a few times a second, so
// that calling it for every line of output costs next to nothing.
void show_progress();

}  // namespace pc
