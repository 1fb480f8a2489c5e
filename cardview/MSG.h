// The message of cardview: the text itself, put into `msg` by the operation
// that reports, and shown on row 21 by the next paint of the whole card.
#pragma once

extern char msg[80];

// Replaces the message.
void set_msg(const char* text);

// The texts.  They are named ..._TEXT, apart from the message codes of
// cardsel (cards/msgcode.h), which name the same conditions.  The blanks
// clear a message, since a paint writes only the bytes of the text over
// what the row showed.
constexpr char BLANK_TEXT[] = "                                                  ";  // 50
constexpr char READ_ERROR_TEXT[] = "読み込みエラーですね。";
constexpr char NOT_REGISTERED_TEXT[] = "未登録です";
constexpr char NUMBER_TOO_LARGE_TEXT[] = "入力番号が大きいです。";
constexpr char WRITE_ERROR_TEXT[] = "書き込みエラーです。";
constexpr char READ_ONLY_TEXT[] = "読み出し専用です。";
constexpr char STORE_READ_ONLY_TEXT[] = "読み出し専用で記憶できません。";
constexpr char READ_ONLY_JOURNAL_TEXT[] = "記憶途中のまま読み出し専用です。";
constexpr char NUMBER_ERROR_TEXT[] = "入力番号のエラーですね。";
constexpr char NEXT_CARD_ERROR_TEXT[] = "関連番号のエラーですね。（０１）";
static_assert(sizeof BLANK_TEXT == 51);
