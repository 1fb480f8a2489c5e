// The card store's record reader and its scan for the highest card number,
// over card files of whole, damaged and cut-short records.
//
// Input: byte 0 the number of blank records the file starts with, byte 1 how
// much to cut off its end, byte 2 how many reads follow and then one byte
// per read choosing the number text, then (offset high, offset low, value)
// triples that overwrite bytes of the file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cards/FILE4.h"
#include "cards/card.h"
#include "cardsel/MSGOUT.h"
#include "fuzz/fuzz.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "cardsel/cards_fixture.h"

namespace fuzz {
namespace {

constexpr const char* kName = "cards";
constexpr const char* kFile = "fuzz.kun";

struct Input {
    std::string file;
    std::vector<std::string> numbers;  // the texts put into aaa, one per read
};

// A number text as the views write it, or without the leading zeros.
std::string number_text(std::uint8_t selector)
{
    const int n = (selector & 0x0F) - 2;
    char text[16];
    std::snprintf(text, sizeof text, (selector & 0x80) ? "%d" : "%07d", n);
    return text;
}

Input parse(const std::uint8_t* data, std::size_t size)
{
    Input in;
    std::size_t i = 0;
    auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    const int records = next() % 9;
    for (int r = 1; r <= records; ++r)
        in.file += record_bytes(blank_record(r));
    const std::uint8_t cut = next();
    if (cut & 0x80)
        in.file.resize(in.file.size() - std::min<std::size_t>(in.file.size(), (cut & 0x7F) * 7u));
    const int reads = 1 + next() % 4;
    for (int r = 0; r < reads; ++r)
        in.numbers.push_back(number_text(next()));
    while (i + 3 <= size && !in.file.empty()) {
        const std::size_t offset = (data[i] << 8 | data[i + 1]) % in.file.size();
        in.file[offset] = static_cast<char>(data[i + 2]);
        i += 3;
    }
    return in;
}

// The machine as the card store meets it at start: the card file chosen,
// nothing read yet.  A key wait after a message gets a key at once.
void start_machine(const Input& in)
{
    std::ofstream(kFile, std::ios::binary | std::ios::trunc) << in.file;
    pc::kb_flush();
    pc::kb_set_idle([] { pc::kb_push({0, ' '}); });
    pc::set_terminate_hook([](int status) { fuzz_fail(kName, "the program ended with " + std::to_string(status)); });
    use_card_file(kFile);
}

// The scan finds the highest number that any whole record carries; a
// record cut short by the end of the file is no card.
void check_scan(const Input& in)
{
    const std::size_t whole = in.file.size() / CARD_SIZE;
    std::int32_t highest = 0;
    for (std::size_t r = 0; r < whole; ++r)
        highest = std::max(highest, card_number(in.file.data() + r * CARD_SIZE));
    char text[8];
    write_card_number(text, sizeof text, highest);
    if (MAX_CARD_NO != highest || std::strcmp(max_card_no, text) != 0)
        fuzz_fail(kName, "the scan gives " + std::to_string(MAX_CARD_NO) + " (" + max_card_no +
                             "), the file's highest number is " + std::to_string(highest));
}

// Reads the card numbered `number` with the buffer holding `fill` bytes
// before, as a screen that showed something else would leave it.
c_data read_with(const std::string& number, std::uint8_t fill, int* message)
{
    std::memset(CARD, fill, sizeof *CARD);
    std::snprintf(aaa, sizeof aaa, "%s", number.c_str());
    read_card_data();
    *message = MSG_CODE;
    return *CARD;
}

// A card at its place with the same number text is the record as stored;
// any other, and a record cut short by the end of the file, gives the blank
// card of that number, whatever the buffer held before.
void check_read(const Input& in, const std::string& number)
{
    int first_message = 0, second_message = 0;
    const c_data first = read_with(number, 0x00, &first_message);
    const c_data second = read_with(number, 0xA5, &second_message);

    // A number text is read as the card it converts to, seven digits.
    const std::int64_t n = card_number(number.c_str());
    char seven[24];
    std::snprintf(seven, sizeof seven, "%07lld", static_cast<long long>(n));
    const std::string asked = n >= 1 ? std::string(seven) : number;
    const std::int64_t offset = (n - 1) * static_cast<std::int64_t>(CARD_SIZE);
    c_data expected{};
    int expected_message = MSG_NOT_REGISTERED;
    const bool present = n > 0 && offset + static_cast<std::int64_t>(CARD_SIZE) <= static_cast<std::int64_t>(in.file.size());
    if (present && asked.size() < sizeof expected.CARD_NO &&
        std::strncmp(in.file.data() + offset, asked.c_str(), sizeof expected.CARD_NO) == 0) {
        std::memcpy(&expected, in.file.data() + offset, CARD_SIZE);
        expected_message = MSG_NONE;
    } else {
        std::memcpy(expected.CARD_NO, asked.data(), std::min<std::size_t>(asked.size(), 7));
        blank_card(&expected);
    }
    terminate_fields(&expected);
    for (const auto& [card, message] : {std::pair{first, first_message}, std::pair{second, second_message}}) {
        if (record_bytes(card) != record_bytes(expected))
            fuzz_fail(kName, "card " + number + " reads as other bytes than the file holds");
        if (message != expected_message)
            fuzz_fail(kName, "card " + number + " gives message " + std::to_string(message) + ", not " +
                                 std::to_string(expected_message));
    }
}

void run(const std::uint8_t* data, std::size_t size)
{
    const Input in = parse(data, size);
    start_machine(in);
    init_max();
    check_scan(in);
    for (const std::string& number : in.numbers)
        check_read(in, number);
    // The reads never change the file.
    std::ifstream file(kFile, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (after != in.file)
        fuzz_fail(kName, "reading changed the card file");
}

}  // namespace

const Target card_reader_target = {
    kName,
    run,
    {std::string("0000001\0", 8), std::string("0000009\0", 8), std::string("9999999", 7), "-", " ", "+"},
    4096,
};

}  // namespace fuzz
