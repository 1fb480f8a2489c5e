/*
 * Cuts a card file's raw bytes into records and a record into named texts, so that tests can
 * compare stored cards with expected ones. One field table drives both the splitting and the
 * terminator check. Both need a full record, so rule out the empty result for an absent card
 * first.
 */
#include "cardfile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace e2e {

std::string blank_record(int number)
{
    const c_data card = blank_card_numbered(number);
    return std::string(reinterpret_cast<const char*>(&card), sizeof card);
}

std::string record_at(std::string_view file, int number)
{
    std::size_t offset = static_cast<std::size_t>(number - 1) * kRecordSize;
    // For number 0 the offset wraps round and adding 660 gives 0, which the size test alone would
    // let through.
    if (number < 1 || offset + kRecordSize > file.size())
        return {};
    return std::string(file.substr(offset, kRecordSize));
}

FieldTexts field_texts(std::string_view record)
{
    FieldTexts out;
    for (const card_field& f : CARD_FIELDS) {
        std::string_view bytes = record.substr(static_cast<std::size_t>(f.offset),
                                               static_cast<std::size_t>(f.width));
        // With no NUL in the field, find gives npos and the whole width is kept.
        out.emplace_back(f.name, std::string(bytes.substr(0, bytes.find('\0'))));
    }
    return out;
}

void set_field(FieldTexts& fields, std::string_view name, std::string text)
{
    for (auto& [n, t] : fields)
        if (n == name) {
            t = std::move(text);
            return;
        }
    // An unknown name throws, so a misspelling cannot leave the expected fields silently
    // unchanged.
    throw std::logic_error("no field " + std::string(name));
}

std::vector<std::string> unterminated_fields(std::string_view record)
{
    std::vector<std::string> out;
    for (const card_field& f : CARD_FIELDS)
        if (record[static_cast<std::size_t>(f.offset + f.width - 1)] != '\0')
            out.push_back(f.name);
    return out;
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace e2e
