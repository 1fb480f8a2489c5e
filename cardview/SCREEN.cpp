// The screens of cardview.  The status row and the function-key number row
// are exactly 80 columns, so the console wraps after them; every frame row
// is 79 columns and a line feed; the label row is 78 columns, so writing the
// bottom row never scrolls the screen.
#include "cardview/SCREEN.h"

#include <array>
#include <string>

#include "cardview/MODES.h"
#include "console/IW.h"

namespace {

// The heavy ruled lines of JIS X 0208, two columns each.
constexpr char H[] = "\x84\xaa";   // ━
constexpr char V[] = "\x84\xab";   // ┃
constexpr char TL[] = "\x84\xac";  // ┏
constexpr char TR[] = "\x84\xad";  // ┓
constexpr char BR[] = "\x84\xae";  // ┛
constexpr char BL[] = "\x84\xaf";  // ┗
constexpr char LT[] = "\x84\xb0";  // ┣
constexpr char TT[] = "\x84\xb1";  // ┳
constexpr char RT[] = "\x84\xb2";  // ┫
constexpr char BT[] = "\x84\xb3";  // ┻
constexpr char XX[] = "\x84\xb4";  // ╋

constexpr int kFrameRows = 21;  // rows 2 to 22
using Row = std::string;

Row times(const char* text, int n)
{
    Row r;
    for (int i = 0; i < n; ++i)
        r += text;
    return r;
}

Row blanks(int n) { return Row(static_cast<std::size_t>(n), ' '); }

// The card table is cut by rules at columns 50-51 and 68-69 into the text
// lines, the names and the next-card numbers.
Row table_rule(const char* left, const char* joint, const char* right)
{
    return Row(" ") + left + times(H, 23) + joint + times(H, 8) + joint + times(H, 4) + right;
}

Row choice_row(const char* digit)
{
    const Row lines = digit ? Row(" ") + digit + blanks(44) : blanks(46);
    return Row(" ") + V + lines + V + blanks(16) + V + blanks(8) + V;
}

std::array<Row, kFrameRows> card_frame()
{
    std::array<Row, kFrameRows> t;
    auto at = [&t](int y) -> Row& { return t[static_cast<std::size_t>(y - 2)]; };
    at(2) = Row(" ") + TL + times(H, 37) + TR;
    at(3) = Row(" ") + V + "NO" + blanks(10) + "タイトル" + blanks(54) + V;
    at(4) = Row(" ") + V + blanks(74) + V;
    at(5) = table_rule(LT, TT, RT);
    static const char* const digits[] = {"1", "2", "3", "4", "5"};
    for (int k = 0; k < 5; ++k) {
        const int y = 6 + 3 * k;
        at(y) = choice_row(digits[k]);
        at(y + 1) = choice_row(nullptr);
        if (k < 4)
            at(y + 2) = table_rule(LT, XX, RT);
    }
    at(20) = table_rule(BL, BT, BR);
    at(21) = blanks(79);
    at(22) = Row(" ") + times(H, 39);
    return t;
}

const char kStatusRow[] =
    "　ＱＵＩＬＶＡＲ                                                                ";
static_assert(sizeof kStatusRow - 1 == 80);

// The labels of keys f1 to f8; nullptr where a key has none.
using KeyLabels = std::array<const char*, 8>;
constexpr int kLabelRowWidth = 78;

struct Screen {
    int mode;
    KeyLabels labels;
};

// f8 on the card screen is labelled with three full-width blanks.
const Screen screens[] = {
    {MODE_CARD_EDIT, {nullptr, "記憶", nullptr, nullptr, nullptr, "中断", nullptr, "連番"}},
    {MODE_STANDARD, {nullptr, "記憶", "編集", "実行", "参照", "終了", "前面", "　　　"}},
    {MODE_EXEC, {nullptr, "記憶", "編集", "実行", "参照", "終了", "前面", "　　　"}},
    {MODE_TYPE, {nullptr, "記憶", "編集", "実行", "参照", "終了", "前面", "　　　"}},
};

}  // namespace

void disp_frame()
{
    static const std::array<Row, kFrameRows> frame = card_frame();
    for (const Row& r : frame)
        iw_printf("%s\n", r.c_str());
}

void disp_screen(int mode)
{
    iw_clrscr();
    if (const Screen* s = screen_of(screens, mode))
        write_templated_screen(kStatusRow, disp_frame, key_label_row(s->labels, kLabelRowWidth));
}
