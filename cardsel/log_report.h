// The blocks of the log search's report.  A block names the file of the
// hit in its header and holds the hit's ten entries as the file has them;
// the report is the blocks of every file, one after the other.
#pragma once

#include <string>
#include <string_view>

#include "cardsel/log_matcher.h"

namespace log_report {

// The header line of a block of the file `name` (Shift-JIS, as shown).
std::string header(std::string_view name);

// One block: the header naming `name`, then the ten entries of `window`.
std::string block(std::string_view name, const log_matcher::Window& window);

}  // namespace log_report
