#include "platform/pager.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/dos.h"
#include "platform/sjis.h"

namespace pc {

void write_terminal(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
        else if (n < 0 && errno != EINTR)
            return;
    }
}

namespace {

void put(std::string_view bytes) { write_terminal(bytes); }

bool read_whole(const std::string& sjis_name, std::string* text)
{
    const int fd = dos::open_read(sjis_name.c_str());
    if (fd < 0)
        return false;
    char buf[65536];
    int n;
    while ((n = dos::read(fd, buf, sizeof buf)) > 0)
        text->append(buf, static_cast<std::size_t>(n));
    dos::close(fd);
    return n == 0;
}

// Control characters of a document are shown as "?": passed on, an escape
// sequence in a file would reprogram the user's terminal.
std::string shown_line(std::string_view sjis_line)
{
    std::string safe(sjis_line);
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const unsigned char b = safe[i];
        if (sjis::is_lead_byte(b) && i + 1 < safe.size()) {
            ++i;
            continue;
        }
        if ((b < 0x20 && b != '\t') || b == 0x7F)
            safe[i] = '?';
    }
    return sjis::to_utf8(safe);
}

// The terminal rows a line takes: double-byte characters are two columns
// wide, tabs reach the next multiple of eight.
int rows_of(std::string_view sjis_line, int columns)
{
    int col = 0;
    for (std::size_t i = 0; i < sjis_line.size(); ++i) {
        const unsigned char b = sjis_line[i];
        if (b == '\t') {
            col = (col / 8 + 1) * 8;
        } else if (sjis::is_lead_byte(b) && i + 1 < sjis_line.size()) {
            col += 2;
            ++i;
        } else {
            col += 1;
        }
    }
    return col == 0 ? 1 : (col + columns - 1) / columns;
}

struct Page {
    int rows = 24, columns = 80;
    bool interactive = false;
};

Page page_of_terminal()
{
    Page p;
    p.interactive = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 1 && ws.ws_col > 0) {
        p.rows = ws.ws_row;
        p.columns = ws.ws_col;
    }
    return p;
}

// Shows the prompt between two screens and waits for one key without echo;
// false when the user asked to stop.
bool more_wanted()
{
    put("\x1b[7m-- 続く (キーで次へ, q で終わり) --\x1b[0m");
    termios saved{};
    ::tcgetattr(STDIN_FILENO, &saved);
    termios t = saved;
    t.c_lflag &= ~(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
    char key[16];
    ssize_t n;
    do
        n = ::read(STDIN_FILENO, key, sizeof key);
    while (n < 0 && errno == EINTR);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    put("\r\x1b[K");
    return n > 0 && key[0] != 'q' && key[0] != 'Q' && !(n == 1 && key[0] == 0x1B);
}

}  // namespace

int type_file(const std::string& sjis_name, int rows_in_use)
{
    std::string text;
    if (!read_whole(sjis_name, &text)) {
        put("ファイルを読めません: " + sjis::to_utf8(sjis_name) + " (" + std::strerror(errno) + ")\r\n");
        return 1;
    }
    if (const std::size_t eof = text.find('\x1a'); eof != std::string::npos)
        text.resize(eof);

    const Page page = page_of_terminal();
    int used = rows_in_use;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const int rows = rows_of(line, page.columns);
        if (page.interactive && used > rows_in_use && used + rows > page.rows - 1) {
            if (!more_wanted())
                return 0;
            used = rows_in_use = 0;
        }
        put(shown_line(line) + (last ? "" : "\r\n"));
        used += rows;
        at = end + 1;
    }
    if (!text.empty() && text.back() != '\n')
        put("\r\n");
    return 0;
}

}  // namespace pc
