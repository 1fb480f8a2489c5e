// The dump: the records of a card file described in the format that the
// parser reads (tools/deck_parse.h).
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace deck {

// Describes the records of a card file; building the description again
// gives the same bytes for every file whose fields each end in a NUL at
// their last byte, as both programs write them: the bytes an edit leaves
// behind a field's NUL are kept too.  Bytes that are not text CP932 can
// show are written as \xNN.
std::string dump(std::string_view file_bytes);

// The same for the open card file `fd` (named `path` in the error), written
// to `out` as it is read, passing over the file's holes.  The error text is
// empty on success.
std::string dump_file(int fd, const std::string& path, std::ostream& out);

}  // namespace deck
