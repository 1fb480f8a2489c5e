// Mode 7: the log search dialog.  The marked choice of the current card
// supplies the keys and names the report; after the walk it receives the
// report as its document and the keys as its text, where those were blank.
#include "cardsel/INP_KEY2.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/MODES.h"
#include "cardsel/MSGOUT.h"
#include "cardsel/SHOW.h"
#include "cardsel/title_match.h"
#include "cardsel/TSFIND.h"
#include "console/ED.h"
#include "console/IW.h"
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace {

const char kBlankKey[] = "$$$$$$$";

// The fields of choice n (1 to 5) that the log search reads and fills.
struct ChoiceFields {
    char* line1;
    char* line2;
    char* doc;
    std::size_t line_bytes, doc_bytes;
};

ChoiceFields choice_fields(c_data* card, int n)
{
    return {field_at(card, text_line_field(n, 1)), field_at(card, text_line_field(n, 2)),
            field_at(card, doc_name_field(n)), text_line_field(n, 1).width, doc_name_field(n).width};
}

// How many bytes of `path` are the start-up directory's own text: all of
// ot_path when the path begins with it (its drive letter in either case),
// else none.
std::size_t start_up_part(const char* path)
{
    const std::size_t n = std::strlen(ot_path);
    if (n == 0 || std::strncmp(path, ot_path, n) != 0) {
        const bool other_case = n > 1 && ot_path[1] == ':' && std::tolower(static_cast<unsigned char>(path[0])) ==
                                                                   std::tolower(static_cast<unsigned char>(ot_path[0]));
        if (!other_case || std::strncmp(path + 1, ot_path + 1, n - 1) != 0)
            return 0;
    }
    return n;
}

// Ends a directory or a report name at its first word.  A blank in the
// start-up directory's name ("My Cards") is part of the path, not the end
// of it: what follows that directory's text is cut as the whole field
// would be, the directory standing for a word before it.
void cut_path(char* path)
{
    const std::size_t home = start_up_part(path);
    if (home == 0) {
        cut_at_first_word(path, nullptr);
        return;
    }
    std::string rest = "x";
    rest += path + home;
    cut_at_first_word(rest.data(), nullptr);
    path[home + std::strlen(rest.c_str()) - 1] = '\0';
}

// Edits one field of the dialog and writes it again as plain text; false
// when the user cancelled with f6.
bool edit_field(int x, int y, char* field, bool is_key)
{
    if (ln_ed(x, y, SEARCH_KEY_LENGTH, SEARCH_KEY_LENGTH, field) == ED98_EXIT)
        return false;
    if (is_key)
        cut_at_first_word(field, kBlankKey);
    else
        cut_path(field);
    print_string(x, y, field);
    return true;
}

// Copies as much of `text` as the field holds, and the terminator.
void copy_field(char* field, std::size_t bytes, const char* text)
{
    const std::size_t n = ::strnlen(text, bytes - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The report's name: the card number with the choice letter in place of
// its first digit, and ".doc".  At the root ot_path ends in its backslash.
void name_report(int n)
{
    std::snprintf(wkfile_name, sizeof wkfile_name, "%c%.6s.doc", "abcde"[n - 1], CARD->CARD_NO + 1);
    const std::size_t len = std::strlen(ot_path);
    const char* sep = len > 0 && ot_path[len - 1] == '\\' ? "" : "\\";
    std::snprintf(otfile_name, sizeof otfile_name, "%s%s%s", ot_path, sep, wkfile_name);
}

// The name by which f4, from the start-up directory, shows the report:
// the report's own name, where the report lies there, is a file, and its
// name fits a document name of `bytes`.  Empty where there is none (nothing
// was found and no report made, or the report lies elsewhere).
std::string report_document(std::size_t bytes)
{
    // The last part of the path, stepping over double-byte characters
    // whole, since a trail byte may be the code of the backslash.
    const char* name = otfile_name;
    for (const char* p = otfile_name; *p != '\0';) {
        const bool pair = sjis::is_lead_byte(static_cast<std::uint8_t>(p[0])) &&
                          sjis::is_trail_byte(static_cast<std::uint8_t>(p[1]));
        if (!pair && (*p == '\\' || (*p == ':' && p == otfile_name + 1)))
            name = p + 1;
        p += pair ? 2 : 1;
    }
    if (*name == '\0' || std::strlen(name) >= bytes)
        return {};
    const dos::file_id report = dos::id_of(dos::host_name(otfile_name));
    if (!report.exists || !(dos::id_of(dos::host_name(name)) == report))
        return {};
    return name;
}

// Each blank field of the choice takes what the search gives it: a text
// line its key, the document the report, where f4 finds one.
void update_choice(int n)
{
    const ChoiceFields f = choice_fields(CARD, n);
    if (!holds_word(f.doc)) {
        const std::string report = report_document(f.doc_bytes);
        if (!report.empty())
            copy_field(f.doc, f.doc_bytes, report.c_str());
    }
    if (!holds_word(f.line1))
        copy_field(f.line1, f.line_bytes, log_key_1);
    if (!holds_word(f.line2))
        copy_field(f.line2, f.line_bytes, log_key_2);
}

// The message left by the screen before (a neighbour not registered, from
// the list) belongs to that screen: the dialog starts on an empty row.
void clear_message_row()
{
    MSG_CODE = MSG_NONE;
    msg_output();
}

// The choice is stored with its report, when that changed the card; a
// store that failed or was refused (a read-only card file) leaves its own
// message, which the counts would hide: the user must learn that the card
// was not updated.
void store_choice(int n, const WalkCounts& counts)
{
    const c_data before = *CARD;
    update_choice(n);
    MSG_CODE = MSG_NONE;
    if (std::memcmp(&before, CARD, sizeof before) != 0)
        write_card_data();
    if (MSG_CODE == MSG_NONE)
        tell_search_result(counts.files, counts.blocks);
}

}  // namespace

int input_key2()
{
    clear_message_row();
    log_key_1[0] = log_key_2[0] = '\0';
    const int n = NO_5;
    if (n < 1 || n > 5)
        return MODE_STANDARD;
    const ChoiceFields f = choice_fields(CARD, n);
    copy_field(log_key_1, SEARCH_KEY_BYTES, f.line1);
    copy_field(log_key_2, SEARCH_KEY_BYTES, f.line2);

    if (!edit_field(23, 7, log_key_1, true) || !edit_field(23, 8, log_key_2, true) ||
        !edit_field(25, 11, in_path, false))
        return MODE_STANDARD;
    name_report(n);
    if (!edit_field(25, 13, otfile_name, false))
        return MODE_STANDARD;

    iw_clrscr();
    WalkCounts counts;
    const bool searched = tsfind(&counts) == 0;
    for (char* key : {log_key_1, log_key_2})
        if (std::strcmp(key, kBlankKey) == 0)
            key[0] = '\0';
    if (!searched)
        return MODE_STANDARD;
    store_choice(n, counts);
    return MODE_STANDARD;
}
