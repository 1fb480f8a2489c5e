/*
 * Joins the text of one hit's report block: a header line around the file's name, then the
 * window's entries, oldest first.
 */
#include "cardsel/log_report.h"

namespace log_report {
namespace {

const char kHeaderStart[] = "***　logfile = ";
const char kHeaderEnd[] = " ************************* \n";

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

}  // namespace log_report
