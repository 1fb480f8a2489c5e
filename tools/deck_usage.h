// The help text of the description format.
#pragma once

#include <string_view>

namespace deck {

// The description of the format shown by --help.
std::string_view usage_text();

}  // namespace deck
