#include "platform/pager.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/hostterm.h"
#include "platform/dos.h"
#include "platform/keybios.h"
#include "platform/sjis.h"
#include "platform/whole_file.h"

namespace pc {

// A terminal that takes no more output has nobody left to tell.
void write_terminal(std::string_view bytes) { [[maybe_unused]] const int lost = write_all(STDOUT_FILENO, bytes); }

namespace {

void put(std::string_view bytes) { write_terminal(bytes); }

// Control characters of a document are shown as "?": passed on, an escape
// sequence in a file would reprogram the user's terminal.  Every double-byte
// character takes two columns, as on the card screens, also an ambiguous one
// on a terminal that draws those narrow.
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
    return host::line_for_terminal(sjis::to_utf8(safe));
}

// One character of a line that starts at column `col`: its bytes and the
// column after it.  Double-byte characters are two columns wide, tabs reach
// the next multiple of eight.
struct Step {
    std::size_t bytes;
    long next;
};

Step step_at(std::string_view sjis_line, std::size_t i, long col)
{
    const unsigned char b = sjis_line[i];
    const bool wide = sjis::is_lead_byte(b) && i + 1 < sjis_line.size();
    return {wide ? 2u : 1u, b == '\t' ? (col / 8 + 1) * 8 : col + (wide ? 2 : 1)};
}

// How many bytes from the start of a line fill at most `rows` terminal rows,
// cut between two characters.  A whole line that fits gives its length.
std::size_t bytes_in_rows(std::string_view sjis_line, long rows, int columns)
{
    const long room = rows * columns;
    long col = 0;
    for (std::size_t i = 0; i < sjis_line.size();) {
        const Step s = step_at(sjis_line, i, col);
        if (s.next > room)
            return i;
        col = s.next;
        i += s.bytes;
    }
    return sjis_line.size();
}

// The terminal rows a whole line takes.
int rows_of(std::string_view sjis_line, int columns)
{
    long col = 0;
    for (std::size_t i = 0; i < sjis_line.size();) {
        const Step s = step_at(sjis_line, i, col);
        col = s.next;
        i += s.bytes;
    }
    return col == 0 ? 1 : static_cast<int>((col + columns - 1) / columns);
}

struct Page {
    int rows = 24, columns = 80;
    bool interactive = false;
};

// A terminal that does not tell its size, or has a single row, which would
// leave no room above the prompt, is taken for one of 80 x 24.
Page page_of_terminal()
{
    Page p;
    p.interactive = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
    if (const std::optional<host::WindowSize> size = host::window_size(); size && size->rows > 1) {
        p.rows = size->rows;
        p.columns = size->cols;
    }
    return p;
}

// The keys that end the display at its prompt; any other goes on.
bool ends_display(std::uint8_t code) { return code == 'q' || code == 'Q' || code == 0x1B || code == 0x03; }

// The display of one document, fed as it is read: it never holds more than
// one screenful of it, whatever the document's size.  A line goes whole onto
// the next screen when the rest of this one cannot hold it; a line longer
// than a screen goes out a screenful at a time.
class Display {
public:
    Display(Page page, int rows_in_use) : page_(page), rows_in_use_(rows_in_use), used_(rows_in_use) {}

    // Takes the next bytes of the document; false once the user stopped it.
    bool take(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t room = line_limit() - line_.size();
            const std::size_t end = bytes.substr(0, room).find('\n');
            const std::size_t piece = std::min({end, room, bytes.size()});
            line_.append(bytes.substr(0, piece));
            bytes.remove_prefix(piece);
            if (end != std::string_view::npos && end == piece) {
                bytes.remove_prefix(1);
                if (!show_line())
                    return false;
            } else if (line_.size() >= line_limit() && !show_screenful()) {
                return false;
            }
        }
        return true;
    }

    // The last line, when the document does not end with a line end and
    // the user has not stopped the display.
    void finish()
    {
        if (!stopped_ && (!line_.empty() || continued_))
            show_line();
    }

private:
    // The rows a screen holds above the prompt.
    int screen_rows() const { return std::max(1, page_.rows - 1); }
    // More bytes than this always take more rows than a screen holds: every
    // byte takes a column, and the line's end may still bring a CR.
    std::size_t line_limit() const
    {
        return static_cast<std::size_t>(screen_rows()) * static_cast<std::size_t>(page_.columns) + 2;
    }

    std::string_view line_without_cr() const
    {
        std::string_view line = line_;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // A new screen first when this one already shows some of the document
    // and `rows` more would not fit on it.
    bool make_room(int rows)
    {
        if (page_.interactive && used_ > rows_in_use_ && used_ + rows > screen_rows())
            return more_wanted();
        return true;
    }

    bool show_line()
    {
        const std::string_view line = line_without_cr();
        const int rows = rows_of(line, page_.columns);
        if (!make_room(rows))
            return false;
        put(shown_line(line) + "\r\n");
        used_ += rows;
        line_.clear();
        continued_ = false;
        return true;
    }

    // The first screenful of a line longer than a screen; the rest stays for
    // the next screen.
    bool show_screenful()
    {
        if (!make_room(page_.rows))
            return false;
        const int rows = page_.interactive ? std::max(1, screen_rows() - used_) : screen_rows();
        const std::size_t cut = std::max<std::size_t>(1, bytes_in_rows(line_without_cr(), rows, page_.columns));
        put(shown_line(std::string_view(line_).substr(0, cut)));
        line_.erase(0, cut);
        used_ += rows;
        continued_ = true;
        if (!page_.interactive)
            return true;
        put("\r\n");
        return more_wanted();
    }

    // Shows the prompt between two screens and waits for one key, taken from
    // the keyboard like every other key of the system, so that keys typed
    // ahead reach the prompt and the reader after it in order.  False when
    // the user asked to stop.
    bool more_wanted()
    {
        const host::TextAttributes a = host::text_attributes();
        put(a.reverse + "-- 続く (キーで次へ, q で終わり) --" + a.normal);
        const KeyData key = kb_read();
        put("\r" + a.erase_to_end);
        used_ = rows_in_use_ = 0;
        stopped_ = ends_display(key.code);
        return !stopped_;
    }

    Page page_;
    int rows_in_use_;
    int used_;
    std::string line_;       // the line being read, at most a screenful of it
    bool continued_ = false;  // the start of the line is already shown
    bool stopped_ = false;
};

// Reads and shows the document up to the end-of-file mark; -1 with errno on
// a read error.
int show_all(int fd, Display& display)
{
    const int error = read_blocks(fd, [&display](std::string_view bytes) {
        const std::size_t mark = bytes.find('\x1a');
        return display.take(bytes.substr(0, mark)) && mark == std::string_view::npos;
    });
    errno = error;
    return error == 0 ? 0 : -1;
}

void say_unreadable(const std::string& sjis_name)
{
    put("ファイルを読めません: " + sjis::to_utf8(sjis_name) + " (" + std::strerror(errno) + ")\r\n");
}

}  // namespace

int type_file(const std::string& sjis_name, int rows_in_use)
{
    const int fd = dos::open_read(sjis_name.c_str());
    if (fd < 0) {
        say_unreadable(sjis_name);
        return 1;
    }
    Display display(page_of_terminal(), rows_in_use);
    const int read = show_all(fd, display);
    const int read_errno = errno;
    dos::close(fd);
    if (read < 0) {
        errno = read_errno;
        say_unreadable(sjis_name);
        return 1;
    }
    display.finish();
    return 0;
}

}  // namespace pc
