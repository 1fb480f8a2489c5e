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

// The report file, opened at the first block of a file's search and closed
// after the file.  Each block goes to the report's end as the disk has it
// at that moment, under the file's lock: two programs searching into one
// report lose none of each other's blocks and never mix two of them.  A
// report that ends in the end-of-file mark 0x1A has the block over it.
class File {
public:
    explicit File(const char* name) : name_(name) {}
    // Left early (a signal's end in a test, an error): the handle is given
    // back without a word, the error that left is the one to report.
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Appends the separator, where the report holds something, and the
    // block.  Fault::report_open when the report can be neither opened nor
    // created, Fault::report_write when the block could not be written
    // whole.
    log_matcher::Fault append(std::string_view block);
    // Gives the handle back; Fault::report_write when the system then
    // reports a write that failed late.
    log_matcher::Fault close();

private:
    log_matcher::Fault open();

    const char* name_;
    int fd_ = -1;
};

}  // namespace log_report
