// Messages travel as a number in MSG_CODE and are shown once, by the next
// screen draw.  Every text is 32 bytes, so a shorter one covers a longer one.
#include "cardsel/MSGOUT.h"

#include <cstdio>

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
    {MSG_NUMBER_ERROR, "入力番号のエラーですね。        "},
};

}  // namespace

const char* message_text(int code)
{
    for (const Message& m : messages)
        if (m.code == code)
            return m.text;
    return kBlank;
}

void msg_output()
{
    std::snprintf(msg, sizeof msg, "%s", message_text(MSG_CODE));
    print_string(7, 21, msg);
    MSG_CODE = MSG_NONE;
}
