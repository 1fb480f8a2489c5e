// The fuzz targets and what they share: each target is a function that
// takes bytes and drives the real code with them through the machine
// stand-ins.  A target that sees a wrong result calls `fuzz_fail`, which
// aborts like a sanitizer report does, so the driver keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

struct Target {
    const char* name;
    // Runs one input; the bytes are a heap block of exactly `size` bytes, so
    // the address sanitizer sees any read past them.
    void (*run)(const std::uint8_t* data, std::size_t size);
    // Byte strings that mean something to the code under test (escape
    // sequences, number texts), which the mutator splices in.
    std::vector<std::string> dictionary;
    std::size_t max_size;
};

const std::vector<Target>& targets();

[[noreturn]] void fuzz_fail(const char* target, const std::string& why);

// The targets, one per file.
extern const Target key_decoder_target;
extern const Target card_reader_target;
extern const Target line_editor_target;
extern const Target text_screen_target;

}  // namespace fuzz
