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

#include "keys.h"
#include "platform/dos.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

struct ProgramExit {
    int status;
};
struct KeysRanOut {};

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
