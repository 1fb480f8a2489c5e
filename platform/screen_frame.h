// The text screen as the host terminal shows it: Shift-JIS cells become the
// host's Unicode cells, and double-byte characters the cell pairs they fill.
#pragma once

#include "host/frame.h"
#include "platform/textscreen.h"

namespace pc {

static_assert(host::kColumns == kColumns && host::kRows == kRows,
              "the host terminal's frame must have the text screen's size");

// Fills `frame` with what `screen` shows, its cursor and the bells rung on
// it since the last frame (which are taken off the screen).
void draw_frame(TextScreen& screen, host::Frame& frame);

}  // namespace pc
