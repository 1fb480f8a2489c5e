// cardview's tour names only keys cardview has: the list of its keys stands
// here, each checked against what the card view and the editor do with it,
// and every key that the cards and documents of demo/cardview.txt name must
// be on it.
#include <set>
#include <string>
#include <vector>

#include "console/CGETCH.h"
#include "console/ED31.h"
#include "tour_keys.h"
#include "view_fixture.h"

namespace {

using tour::utf8;

// How the tour writes a key, its key code, and where cardview reads it: in
// the card view (it acts there) and in the editor (it ends the field or
// moves in it).
struct CardviewKey {
    std::string name;
    int code;
    bool view;
    bool editor;
};

const std::vector<CardviewKey> kCardviewKeys = {
    {"f2", KEY_F2, true, true},       {"f3", KEY_F3, true, false},    {"f4", KEY_F4, true, false},
    {"f5", KEY_F5, true, false},      {"f6", KEY_F6, true, true},     {"f7", KEY_F7, true, false},
    {"*", '*', true, false},          {"+", '+', true, false},        {"-", '-', true, false},
    {"Enter", KEY_ENTER, false, true}, {"Tab", KEY_TAB, false, true}, {"Esc", KEY_ESC, false, true},
    {"BS", KEY_BS, false, true},      {utf8(u8"↑"), KEY_UP, false, true}, {utf8(u8"↓"), KEY_DOWN, false, true},
    {utf8(u8"←"), KEY_LEFT, false, true}, {utf8(u8"→"), KEY_RIGHT, false, true},
    {"Del", KEY_DEL, false, true},
};

// Keys of the full program, and keys of the keyboard, that a tour might
// name and the card view must not act on.
const std::vector<int> kKeysTheViewIgnores = {
    KEY_F1, KEY_F8, KEY_F9, KEY_F10, KEY_ROLL_UP, KEY_ROLL_DOWN, KEY_HELP, KEY_HOME, KEY_INS, KEY_DEL,
    'L', 'D', 'C', 'F', 'S', 'X', 'E', 'N', ' ',
};

const std::string kDemo = DEMO_SOURCE_DIR;

std::vector<tour::Text> tour_texts()
{
    std::vector<tour::Text> texts = tour::card_texts(kDemo + "/cardview.txt");
    for (const char* doc : {"/view.txt", "/viewedit.txt"})
        for (tour::Text& t : tour::document_texts(kDemo + doc))
            texts.push_back(std::move(t));
    return texts;
}

class CardviewTour : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        c_data one = titled_card(1, "tour");
        SET(one, NEXT_CARD1, "0000002");
        write_deck({one, titled_card(2, "two")});
        read_card_data();
    }
};

TEST_F(CardviewTour, NamesOnlyKeysCardviewHas)
{
    std::set<std::string> known;
    for (const CardviewKey& k : kCardviewKeys)
        known.insert(k.name);
    const std::vector<tour::Text> texts = tour_texts();
    ASSERT_GT(texts.size(), 40u) << "the tour's description or documents were not read from " << kDemo;
    std::set<std::string> named;
    for (const tour::Text& t : texts) {
        for (const std::string& key : tour::keys_named(t.text)) {
            named.insert(key);
            EXPECT_TRUE(known.count(key)) << t.where << " names \"" << key << "\", not a key of cardview: " << t.text;
        }
    }
    // The tour teaches every key of the card view and the editor.
    for (const CardviewKey& k : kCardviewKeys)
        EXPECT_TRUE(named.count(k.name)) << "the tour never names " << k.name;
}

TEST_F(CardviewTour, EveryViewKeyOfTheListActs)
{
    for (const CardviewKey& k : kCardviewKeys) {
        if (!k.view)
            continue;
        read_card_data();
        press_key(k.code);
        EXPECT_NO_THROW(show_config_data()) << k.name << " does nothing in the card view";
    }
}

TEST_F(CardviewTour, TheViewIgnoresEveryOtherKey)
{
    for (const CardviewKey& k : kCardviewKeys)
        if (!k.view)
            press_key(k.code);
    for (int key : kKeysTheViewIgnores)
        press_key(key);
    EXPECT_THROW(show_config_data(), KeysRanOut);
    EXPECT_STREQ(CARD->CARD_NO, "0000001");
    EXPECT_EQ(deck().size(), 2u * sizeof(c_data));
}

// An editor key ends the field (ln_ed returns), moves the cursor in it or
// changes its text.
TEST_F(CardviewTour, EveryEditorKeyOfTheListEndsTheFieldMovesOrEdits)
{
    for (const CardviewKey& k : kCardviewKeys) {
        if (!k.editor)
            continue;
        char field[11] = "abcdefghij";
        press({KEY_RIGHT, KEY_RIGHT});
        press_key(k.code);
        try {
            ln_ed(10, 5, 10, 10, field);
        } catch (const KeysRanOut&) {
            const bool moved = pc::text_screen().cursor_x() != 12;
            const bool edited = pc::text_screen().row_text(5).substr(9, 10) != "abcdefghij";
            EXPECT_TRUE(moved || edited) << k.name << " neither ends the field, moves nor edits";
        }
        pc::kb_flush();
    }
}

// The scanner itself: the ways a tour may write a key, and the texts that
// name none.
TEST(TourKeyScanner, FindsEveryWayOfWritingAKey)
{
    const struct {
        std::string text;
        std::vector<std::string> keys;
    } cases[] = {
        {utf8(u8"f3 か + で編集、F10 は端末"), {"f3", "+", "f10"}},
        {utf8(u8"ページ送り（Page Up / Page Down、PgDn）"), {"Page Up", "Page Down", "Page Down"}},
        {utf8(u8"ROLL UP と↑↓、☆印"), {"ROLL UP", utf8(u8"↑"), utf8(u8"↓"), utf8(u8"☆")}},
        {utf8(u8"f6 か - で終了、Shift と L"), {"f6", "-", "Shift", "L"}},
        {utf8(u8"コマンド（ls -l）、番号 0000012、card 20、NO"), {}},
        {utf8(u8"Enter、Tab、Esc、BS、＊"), {"Enter", "Tab", "Esc", "BS", utf8(u8"＊")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tour::keys_named(c.text), c.keys) << c.text;
}

}  // namespace
