// Messages travel as a number in MSG_CODE and are shown once, by the next
// screen draw.  Every text is 32 bytes, so a shorter one covers a longer one.
#include "MSGOUT.h"

#include <cstdio>

#include "FILE4.h"
#include "IW.h"

char msg[80];

namespace {

constexpr char kBlank[] = "                                ";

struct Message {
    int code;
    const char* text;
};

const Message messages[] = {
    {1, "ファイルのオープンエラーです。  "},
    {2, "書き込みエラーです。            "},
    {3, "読み込みエラーですね。          "},
    {4, "未登録です。                    "},
    {5, "入力番号が大きいです。          "},
    {6, "これ以上検索文字列はありません。"},
    {10, "入力番号のエラーですね。        "},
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
    MSG_CODE = 0;
}
