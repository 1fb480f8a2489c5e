// cardsel's tour names only keys cardsel has: every key that the cards of
// demo/demo.txt name must be on the list of cardsel's keys below, taken from
// the tables of its screens (the card view, the double views, the title list,
// the menu and the editor; the modules' own tests keep those tables true).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tour_keys.h"

namespace {

using tour::utf8;

const std::set<std::string> kCardselKeys = {
    "f1", "f2", "f3", "f4", "f5", "f6", "f7",
    "Page Up", "Page Down", "ROLL UP", "ROLL DOWN", "HELP", "Shift",
    utf8(u8"↑"), utf8(u8"↓"), utf8(u8"←"), utf8(u8"→"), utf8(u8"☆"),
    "Enter", "Tab", "Esc", "BS", "Del",
    "L", "D", "C", "F", "S", "X", "E", "N",
};

TEST(CardselTour, NamesOnlyKeysCardselHas)
{
    const std::vector<tour::Text> texts = tour::card_texts(std::string(DEMO_SOURCE_DIR) + "/demo.txt");
    ASSERT_GT(texts.size(), 40u) << "the tour's description was not read from " << DEMO_SOURCE_DIR;
    for (const tour::Text& t : texts)
        for (const std::string& key : tour::keys_named(t.text))
            EXPECT_TRUE(kCardselKeys.count(key)) << t.where << " names \"" << key << "\", not a key of cardsel: " << t.text;
}

}  // namespace
