// Test support: the machine stand-ins driven by a script.
//
// Keys are pushed into the keyboard BIOS before the code under test runs;
// when the code asks for a key that the script does not have, the run ends
// with `KeysRanOut`.  The end of a program is caught as `ProgramExit`.
// Every test runs in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "platform/dos.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

struct ProgramExit {
    int status;
};
struct KeysRanOut {};

// The PC-9801 scan codes of the special keys, by key code.
inline std::uint8_t pc98_scan_code(int key)
{
    static const struct { int key; std::uint8_t scan; } table[] = {
        {1, 0x38},  {2, 0x3E},  {3, 0x3F},  {4, 0x3A},  {5, 0x3D},  {6, 0x3B},
        {7, 0x3C},  {11, 0x36}, {12, 0x37}, {14, 0x62}, {15, 0x63}, {16, 0x64},
        {17, 0x65}, {18, 0x66}, {19, 0x67}, {20, 0x68}, {21, 0x69}, {22, 0x6A},
        {23, 0x6B}, {127, 0x39},
    };
    for (const auto& row : table)
        if (row.key == key)
            return row.scan;
    return 0;
}

// Pushes keys as the PC-9801 keyboard reports them: special keys with
// character code 0 and their scan code, Enter as character code 13, every
// other value as a character code.
inline void press(std::initializer_list<int> keys)
{
    for (int key : keys) {
        const std::uint8_t scan = pc98_scan_code(key);
        if (key == 10)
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
