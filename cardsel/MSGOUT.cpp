// Messages travel as a number in MSG_CODE and are shown once, by the next
// screen draw.  Every text is 32 bytes, so a shorter one covers a longer one.
#include "cardsel/MSGOUT.h"

#include <cstdio>
#include <cstring>

#include "cards/FILE4.h"
#include "console/IW.h"

char msg[80];

namespace {

constexpr char kBlank[] = "                                ";

struct Message {
    int code;
    const char* text;
};

// Codes without a text here (MSG_NONE, MSG_FOUND and any other) show blanks.
const Message messages[] = {
    {MSG_OPEN_ERROR, "ファイルのオープンエラーです。  "},
    {MSG_WRITE_ERROR, "書き込みエラーです。            "},
    {MSG_READ_ERROR, "読み込みエラーですね。          "},
    {MSG_NOT_REGISTERED, "未登録です。                    "},
    {MSG_NUMBER_TOO_LARGE, "入力番号が大きいです。          "},
    {MSG_NOTHING_MORE_FOUND, "これ以上検索文字列はありません。"},
    {MSG_READ_ONLY, "読み出し専用です。              "},
    {MSG_STORE_READ_ONLY, "読み出し専用で記憶できません。  "},
    {MSG_READ_ONLY_JOURNAL, "記憶途中のまま読み出し専用です。"},
    {MSG_NUMBER_ERROR, "入力番号のエラーですね。        "},
    {MSG_NOTHING_FOUND, "該当はありません。              "},
};

// The counts of the last log search, for the text of MSG_SEARCHED.
long searched_files = 0, written_blocks = 0;

// "12 ファイル　3 件", padded to the 32 bytes of every text.  Counts too
// large for both to fit leave the files out: the blocks are what the user
// finds in the report.
const char* searched_text()
{
    static char text[40];
    int n = std::snprintf(text, sizeof text, "%ld ファイル　%ld 件", searched_files, written_blocks);
    if (n < 0 || n > 32)
        n = std::snprintf(text, sizeof text, "%ld 件", written_blocks);
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%.*s", 32 - n, kBlank);
    return text;
}

}  // namespace

const char* message_text(int code)
{
    if (code == MSG_SEARCHED)
        return searched_text();
    for (const Message& m : messages)
        if (m.code == code)
            return m.text;
    return kBlank;
}

void tell_search_result(long files, long blocks)
{
    searched_files = files;
    written_blocks = blocks;
    MSG_CODE = blocks > 0 ? MSG_SEARCHED : MSG_NOTHING_FOUND;
}

void msg_output()
{
    std::snprintf(msg, sizeof msg, "%s", message_text(MSG_CODE));
    print_string(7, 21, msg);
    MSG_CODE = MSG_NONE;
}
