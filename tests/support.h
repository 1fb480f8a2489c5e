// Test support: the machine stand-ins driven by a script.
//
// Keys are pushed into the keyboard BIOS before the code under test runs;
// when the code asks for a key that the script does not have, the run ends
// with `KeysRanOut`.  The end of a program is caught as `ProgramExit`.
// Every test runs in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "console/CGETCH.h"
#include "platform/dos.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

struct ProgramExit {
    int status;
};
struct KeysRanOut {};

// The scan code of a special key in a key table, by key code; 0 when the
// table does not have it.
inline std::uint8_t scan_code_of(const f_keycode* table, int key)
{
    for (const f_keycode* row = table; row->scancode != 0; ++row)
        if (row->keycode == key)
            return row->scancode;
    return 0;
}

// Pushes keys as the program's keyboard reports them: special keys with
// character code 0 and their scan code from the key table (by default the
// table of the console the test links: CGETCH98's or CGETCH31's), Enter as
// character code 13, and ESC, BS, TAB and every other value as a character
// code, which is how the keyboard delivers those keys.
inline void press(std::initializer_list<int> keys, const f_keycode* table = keytab)
{
    for (int key : keys) {
        const bool own_code = key == KEY_ESC || key == KEY_BS || key == KEY_TAB;
        const std::uint8_t scan = own_code ? 0 : scan_code_of(table, key);
        if (key == KEY_ENTER)
            pc::kb_push({0x1C, 13});
        else if (scan != 0)
            pc::kb_push({scan, 0});
        else
            pc::kb_push({0, static_cast<std::uint8_t>(key)});
    }
}

// Types text: one key per byte, as a double-byte character arrives.
inline void type(const char* text) { pc::kb_push_text(text); }

inline std::string screen_row(int y) { return pc::text_screen().row_text(y); }
inline std::string screen_attrs(int y) { return pc::text_screen().row_attrs(y); }

// The 80 bytes of a row given as text from column `x` over blanks.
inline std::string padded(const std::string& text, int x = 1)
{
    std::string row(80, ' ');
    row.replace(x - 1, text.size(), text);
    return row.substr(0, 80);
}

inline std::string file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lowers the file size limit of this process, with SIGXFSZ ignored as the
// machine ignores it, so that a write beyond the limit fails with EFBIG as
// it would on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// A clean machine in a fresh directory.
class MachineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/cardtest.XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        pc::kb_flush();
        pc::kb_set_idle([] { throw KeysRanOut{}; });
        pc::set_terminate_hook([](int status) { throw ProgramExit{status}; });
        pc::TextScreen& s = pc::text_screen();
        s.clear();
        s.set_attr(pc::Attr::normal);
        s.show_cursor(true);
        s.show_function_row(true);
        s.take_bells();
        dos::set_clock([] { return dos::Date{2026, 3, 3}; });
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        pc::kb_set_idle(nullptr);
        pc::set_terminate_hook(nullptr);
        dos::set_clock(nullptr);
    }

    std::string dir_;
    std::filesystem::path old_dir_;
};
