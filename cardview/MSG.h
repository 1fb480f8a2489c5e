// The message of cardview: the text itself, put into `msg` by the operation
// that reports, and shown on row 21 by the next paint of the whole card.
#pragma once

extern char msg[80];

// Replaces the message.
void set_msg(const char* text);

// The texts.  The blanks clear a message, since a paint writes only the
// bytes of the text over what the row showed.
constexpr char MSG_BLANK[] = "                                                  ";  // 50
constexpr char MSG_READ_ERROR[] = "読み込みエラーですね。";
constexpr char MSG_NOT_REGISTERED[] = "未登録です";
constexpr char MSG_NUMBER_TOO_LARGE[] = "入力番号が大きいです。";
constexpr char MSG_WRITE_ERROR[] = "書き込みエラーです。";
constexpr char MSG_READ_ONLY[] = "読み出し専用です。";
constexpr char MSG_STORE_READ_ONLY[] = "読み出し専用で記憶できません。";
constexpr char MSG_READ_ONLY_JOURNAL[] = "記憶途中のまま読み出し専用です。";
constexpr char MSG_NUMBER_ERROR[] = "入力番号のエラーですね。";
constexpr char MSG_NEXT_CARD_ERROR[] = "関連番号のエラーですね。（０１）";
static_assert(sizeof MSG_BLANK == 51);
