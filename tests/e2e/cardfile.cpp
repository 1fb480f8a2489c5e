#include "cardfile.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace e2e {

const std::vector<FieldSpec>& record_fields()
{
    static const std::vector<FieldSpec> fields = [] {
        std::vector<FieldSpec> f = {{"CARD_NO", 0, 8}, {"TITLE", 8, 43}, {"MOD_YMD", 51, 9}};
        static const char* const next[] = {"NEXT_CARD1", "NEXT_CARD2", "NEXT_CARD3",
                                           "NEXT_CARD4", "NEXT_CARD5"};
        for (int i = 0; i < 5; ++i)
            f.push_back({next[i], 60 + 8 * i, 8});
        static const char* const text[] = {"TEXT_CARD11", "TEXT_CARD12", "TEXT_CARD21",
                                           "TEXT_CARD22", "TEXT_CARD31", "TEXT_CARD32",
                                           "TEXT_CARD41", "TEXT_CARD42", "TEXT_CARD51",
                                           "TEXT_CARD52"};
        for (int i = 0; i < 10; ++i)
            f.push_back({text[i], 100 + 43 * i, 43});
        static const char* const doc[] = {"DOC_NAME01", "DOC_NAME02", "DOC_NAME03",
                                          "DOC_NAME04", "DOC_NAME05"};
        for (int i = 0; i < 5; ++i)
            f.push_back({doc[i], 530 + 13 * i, 13});
        static const char* const exe[] = {"EXE_NAME01", "EXE_NAME02", "EXE_NAME03",
                                          "EXE_NAME04", "EXE_NAME05"};
        for (int i = 0; i < 5; ++i)
            f.push_back({exe[i], 595 + 13 * i, 13});
        return f;
    }();
    return fields;
}

std::string blank_record(int number)
{
    std::string r(kRecordSize, '\0');
    auto put = [&r](int offset, std::string_view text) { r.replace(offset, text.size(), text); };
    char digits[16];
    std::snprintf(digits, sizeof digits, "%07d", number);
    put(0, digits);
    put(8, std::string(42, ' '));
    put(51, "00/00/00");
    for (int i = 0; i < 5; ++i)
        put(60 + 8 * i, "0000001");
    for (int i = 0; i < 10; ++i)
        put(100 + 43 * i, std::string(42, ' '));
    for (int i = 0; i < 10; ++i)
        put(530 + 13 * i, std::string(11, ' '));
    return r;
}

std::string record_at(std::string_view file, int number)
{
    std::size_t offset = static_cast<std::size_t>(number - 1) * kRecordSize;
    if (number < 1 || offset + kRecordSize > file.size())
        return {};
    return std::string(file.substr(offset, kRecordSize));
}

FieldTexts field_texts(std::string_view record)
{
    FieldTexts out;
    for (const auto& f : record_fields()) {
        std::string_view bytes = record.substr(static_cast<std::size_t>(f.offset),
                                               static_cast<std::size_t>(f.width));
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
    throw std::logic_error("no field " + std::string(name));
}

std::vector<std::string> unterminated_fields(std::string_view record)
{
    std::vector<std::string> out;
    for (const auto& f : record_fields())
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
