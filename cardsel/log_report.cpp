#include "cardsel/log_report.h"

#include "platform/dos.h"

namespace log_report {
namespace {

const char kHeaderStart[] = "***　logfile = ";
const char kHeaderEnd[] = " ************************* \n";
using log_matcher::Fault;

}  // namespace

std::string header(std::string_view name)
{
    std::string line(kHeaderStart);
    line += name;
    line += kHeaderEnd;
    return line;
}

std::string block(std::string_view name, const log_matcher::Window& window)
{
    std::string out = header(name);
    // No separator is added: an entry brings its own line feed, and one cut at 80 bytes runs
    // straight into the next.
    for (std::string_view entry : window)
        out += entry;
    return out;
}

File::~File()
{
    if (fd_ >= 0)
        dos::close(fd_);
}

// An existing report is opened, never replaced: only a missing one is
// created, so a report that cannot be read keeps its blocks.
Fault File::open()
{
    fd_ = dos::open_append(name_);
    return fd_ < 0 ? Fault::report_open : Fault::none;
}

Fault File::append(std::string_view block)
{
    if (fd_ < 0)
        if (const Fault fault = open(); fault != Fault::none)
            return fault;
    return dos::append_at_end(fd_, "\r\n", block) == 0 ? Fault::none : Fault::report_write;
}

Fault File::close()
{
    const int fd = fd_;
    fd_ = -1;
    return fd >= 0 && dos::close(fd) != 0 ? Fault::report_write : Fault::none;
}

}  // namespace log_report
