// The screen templates.  Each is 21 rows of exactly 80 columns (rows 2 to
// 22), written one after the other: the console wraps after column 80, so
// the rows need no line breaks.  The rows are put together from the ruled
// lines and the labels the screens are made of, once, on first use.
#include "cardsel/SCREEN.h"

#include <array>
#include <cstring>
#include <string>

#include "console/CGETCH.h"
#include "cards/FILE4.h"
#include "console/IW.h"
#include "cardsel/MSGOUT.h"
#include "cardsel/MODES.h"
#include "cardsel/SHOWL.h"

namespace {

// The PC-9801's own codes for the ruled-line characters, two columns each.
constexpr char H[] = "\x86\xa3";   // ─
constexpr char V[] = "\x86\xa5";   // │
constexpr char TL[] = "\x86\xb1";  // ┌
constexpr char TR[] = "\x86\xb5";  // ┐
constexpr char BL[] = "\x86\xb9";  // └
constexpr char BR[] = "\x86\xbd";  // ┘
constexpr char LT[] = "\x86\xc5";  // ├
constexpr char RT[] = "\x86\xcd";  // ┤
constexpr char TT[] = "\x86\xd5";  // ┬
constexpr char BT[] = "\x86\xdd";  // ┴
constexpr char XX[] = "\x86\xed";  // ┼

constexpr int kWidth = 80;
constexpr int kTemplateRows = 21;  // rows 2 to 22

using Row = std::string;
using Template = std::array<Row, kTemplateRows>;

// Joins pieces, each given a number of times, into one row.
struct Piece {
    const char* text;
    int times = 1;
};

Row join(std::initializer_list<Piece> pieces)
{
    Row r;
    for (const Piece& p : pieces)
        for (int i = 0; i < p.times; ++i)
            r += p.text;
    return r;
}

// A ruled line of the card table: three stretches of ─ (24, 7 and 5
// characters) between the given joints.
Row table_rule(const char* left, const char* joint, const char* right)
{
    return join({{left}, {H, 24}, {joint}, {H, 7}, {joint}, {H, 5}, {right}});
}

Row frame_top() { return join({{TL}, {H, 38}, {TR}}); }
Row frame_bottom() { return join({{BL}, {H, 38}, {BR}}); }
Row frame_side() { return join({{V}, {" ", 76}, {V}}); }
Row message_row() { return Row(kWidth, ' '); }
Row rule_row() { return join({{" "}, {H, 39}, {" "}}); }

Row choice_row(const char* mark = nullptr)
{
    Row r = join({{V}, {" ", 48}, {V}, {" ", 14}, {V}, {" ", 10}, {V}});
    if (mark)
        r.replace(2, 2, mark);
    return r;
}

Row header_row()
{
    Row r = frame_side();
    r.replace(3, 2, "NO");
    r.replace(14, 8, "タイトル");
    return r;
}

// Writes `text` into a row from column `x`, over what was there.
void label(Row& r, int x, const char* text) { r.replace(x - 1, std::strlen(text), text); }

// A frame of blank rows between the top and bottom rules, then the message
// row and the rule under it: the shape every template starts from.
Template common_frame()
{
    Template t;
    t[0] = frame_top();
    for (int i = 1; i <= 17; ++i)
        t[i] = frame_side();
    t[18] = frame_bottom();
    t[19] = message_row();
    t[20] = rule_row();
    return t;
}

// Template rows are addressed by screen row.
Row& at_row(Template& t, int y) { return t[y - 2]; }

struct Label {
    int y, x;
    const char* text;
};

Template labelled_frame(std::initializer_list<Label> labels)
{
    Template t = common_frame();
    for (const Label& l : labels)
        label(at_row(t, l.y), l.x, l.text);
    return t;
}

// The banner is a picture between the side rules; each of its lines is
// centred in the 76 columns.
const char* const banner_picture[17] = {
    "",
    "◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇",
    "",
    "☆　Ｑ　Ｕ　Ｉ　Ｌ　Ｖ　Ａ　Ｒ　☆",
    "",
    "ΚΑΡΤΑ　・　КАРТОЧКА　・　ΚΑΡΤΑ",
    "",
    "― カードをたどって読み進む案内板 ―",
    "",
    "αβγδεζηθικλμνξοπρστυφχψω",
    "абвгдеёжзийклмнопрстуфхцчшщъыьэюя",
    "",
    "何かキーを押してください",
    "",
    "◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇◆◇",
    "VER 1.4",
    "",
};

Template title_banner()
{
    Template t = common_frame();
    for (int i = 0; i < 17; ++i) {
        const std::string line = banner_picture[i];
        const int left = (76 - static_cast<int>(line.size())) / 2;
        label(t[1 + i], 3 + left, line.c_str());
    }
    return t;
}

Template user_screen()
{
    return labelled_frame({
        {4, 27, "☆☆☆　ユーザー設定　☆☆☆"},
        {11, 9, "登録名"},
        {11, 19, "："},
        {11, 37, "（拡張子は省略すること）"},
        {14, 7, "利用エディタ："},
        {14, 37, "（エディタ起動コマンドを設定）"},
    });
}

Template option_screen()
{
    return labelled_frame({
        {4, 27, "☆☆☆　機能キー説明　☆☆☆"},
        {7, 7, "［Ｎ］　標準画面"},
        {7, 42, "［Ｂ］　ＢＩＧマックバーガー"},
        {9, 7, "［Ｄ］　ダブルバーガー"},
        {9, 42, "［Ｓ］　ＬＯＧサーチ"},
        {11, 7, "［Ｃ］　ダブルチーズバーガー"},
        {11, 42, "［Ｘ］　ＤＯＳコマンド実行"},
        {13, 7, "［Ｌ］　タイトル一覧表示"},
        {15, 7, "［Ｆ］　検索機能"},
        {17, 7, "［Ｅ］　エディタ起動"},
    });
}

Template find_screen()
{
    return labelled_frame({
        {4, 27, "☆☆☆　検索機能実行　☆☆☆"},
        {7, 7, "検索キー（１）："},
        {8, 7, "検索キー（２）："},
        {9, 7, "検索キー（３）："},
    });
}

Template log_screen()
{
    return labelled_frame({
        {4, 23, "☆☆☆　ＬＯＧ検索機能実行　☆☆☆"},
        {7, 7, "検索キー（１）："},
        {8, 7, "検索キー（２）："},
        {11, 7, "検索ディレクトリ："},
        {13, 7, "出力ファイル名  ："},
    });
}

const char* const circled[] = {"①", "②", "③", "④", "⑤", "⑥", "⑦", "⑧", "⑨", "⑩"};

// Five choices of two rows each under one header.
Template card_frame()
{
    Template t = common_frame();
    at_row(t, 3) = header_row();
    label(at_row(t, 4), 58, "LAST NO :");
    at_row(t, 5) = table_rule(LT, TT, RT);
    for (int k = 0; k < 5; ++k) {
        const int y = 6 + 3 * k;
        at_row(t, y) = choice_row(circled[k]);
        at_row(t, y + 1) = choice_row();
        if (k < 4)
            at_row(t, y + 2) = table_rule(LT, XX, RT);
    }
    at_row(t, 20) = table_rule(BL, BT, BR);
    return t;
}

// Two cards of five one-row choices.
Template double_frame()
{
    Template t = common_frame();
    at_row(t, 3) = header_row();
    at_row(t, 5) = table_rule(LT, TT, RT);
    for (int k = 0; k < 5; ++k)
        at_row(t, 6 + k) = choice_row(circled[k]);
    at_row(t, 11) = table_rule(LT, BT, RT);
    at_row(t, 12) = header_row();
    at_row(t, 14) = table_rule(LT, TT, RT);
    for (int k = 0; k < 5; ++k)
        at_row(t, 15 + k) = choice_row(circled[5 + k]);
    at_row(t, 20) = table_rule(BL, BT, BR);
    return t;
}

// Two headers above one table of ten choices.
Template double_choices_frame()
{
    Template t = common_frame();
    at_row(t, 3) = header_row();
    at_row(t, 5) = table_rule(LT, TT, RT);
    at_row(t, 6) = table_rule(LT, BT, RT);
    at_row(t, 7) = header_row();
    at_row(t, 9) = table_rule(LT, TT, RT);
    for (int k = 0; k < 10; ++k)
        at_row(t, 10 + k) = choice_row(circled[k]);
    at_row(t, 20) = table_rule(BL, BT, BR);
    return t;
}

Template title_list_frame()
{
    Template t = common_frame();
    label(at_row(t, 3), 20, "◇◇◇　カード・タイトル一覧表示　◇◇◇");
    for (int y = LIST_FIRST_ROW; y < LIST_FIRST_ROW + LIST_ROWS; ++y)
        at_row(t, y) = header_row();
    return t;
}

void write_template(const Template& t)
{
    for (const Row& r : t)
        iw_printf("%s", r.c_str());
}

const char kStatusRow[] =
    "　ＱＵＩＬＶＡＲ　　　　　　　                                   VER 1.4        ";
static_assert(sizeof kStatusRow - 1 == kWidth);

// The labels of keys f1 to f7; nullptr where a key has no label.
using KeyLabels = std::array<const char*, 7>;

struct Screen {
    int mode;
    void (*draw)();
    KeyLabels labels;
};

const Screen screens[] = {
    {MODE_START, disp_title, {}},
    {MODE_EXIT, disp_title, {}},
    {MODE_CARD_EDIT, disp_frame, {nullptr, "記憶", nullptr, nullptr, nullptr, "中断", nullptr}},
    {MODE_STANDARD, disp_frame, {"機能", "記憶", "編集", "参照", "実行", "終了", "戻る"}},
    {MODE_TITLE_LIST, disp_frame3, {"機能", nullptr, "編集", nullptr, nullptr, "中止", nullptr}},
    {MODE_DOUBLE, disp_frame2, {"機能", nullptr, "編集", "参照", nullptr, "終了", "戻る"}},
    {MODE_DOUBLE_CHOICES, disp_frame2C, {"機能", nullptr, "編集", "参照", nullptr, "終了", "戻る"}},
    {MODE_TITLE_SEARCH, disp_find, {"機能", nullptr, nullptr, nullptr, nullptr, "中止", nullptr}},
    {MODE_LOG_SEARCH, disp_log, {"機能", nullptr, nullptr, nullptr, nullptr, "中止", nullptr}},
    {MODE_USER_SETUP, disp_user, {nullptr, nullptr, nullptr, nullptr, nullptr, "終了", nullptr}},
    {MODE_MENU, disp_option, {nullptr, nullptr, nullptr, nullptr, nullptr, "中止", nullptr}},
};

bool is_banner_mode(int mode) { return mode == MODE_START || mode == MODE_EXIT; }

}  // namespace

void disp_title() { static const Template t = title_banner(); write_template(t); }
void disp_user() { static const Template t = user_screen(); write_template(t); }
void disp_option() { static const Template t = option_screen(); write_template(t); }
void disp_find() { static const Template t = find_screen(); write_template(t); }
void disp_log() { static const Template t = log_screen(); write_template(t); }
void disp_frame() { static const Template t = card_frame(); write_template(t); }
void disp_frame2() { static const Template t = double_frame(); write_template(t); }
void disp_frame2C() { static const Template t = double_choices_frame(); write_template(t); }
void disp_frame3() { static const Template t = title_list_frame(); write_template(t); }

void disp_screen(int mode)
{
    iw_clrscr();
    if (is_banner_mode(mode))
        set_screen_mode(1);
    if (const Screen* s = screen_of(screens, mode))
        write_templated_screen(kStatusRow, s->draw, key_label_row(s->labels, kWidth));
    if (is_banner_mode(mode)) {
        iw_gotoxy(1, 1);
        getch();
    }
    msg_output();
    MSG_CODE = MSG_NONE;
}
