// The words of the deck's web site, in Japanese as the programs speak, in
// one table: the pages, the drawings and the script of the search all take
// their words from here.  A word with {} has a number or a name put in its
// place.
#pragma once

#include <initializer_list>
#include <string>

namespace deck {

struct SiteTexts {
    const char* all_cards;       // the link back to the index
    const char* number_heading;  // the index's columns
    const char* title_heading;
    const char* date_heading;
    const char* card_count;  // {} cards
    const char* map_link;
    const char* map_too_large;  // {} cards, {} the largest deck with a map
    const char* map_not_drawn;  // {} why
    const char* map_no_graphviz;
    const char* search_label;
    const char* search_hint;
    const char* search_found;    // {} cards
    const char* search_first;    // {} the cards shown of those found
    const char* search_none;
    const char* no_title;
    const char* blank_choice;
    const char* not_stored;      // {} the next card
    const char* not_stored_box;  // in a drawing
    const char* document;
    const char* command;
    const char* document_missing;
    const char* document_outside;
    const char* from_heading;
    const char* from_none;
    const char* from_choice;  // {} choice numbers
    const char* more_from;    // {} cards
    const char* neighbourhood;
    const char* keys_hint;
};

inline constexpr SiteTexts kSiteTexts{
    .all_cards = "カード・タイトル一覧",
    .number_heading = "NO",
    .title_heading = "タイトル",
    .date_heading = "日付",
    .card_count = "カード {} 枚。",
    .map_link = "全体図",
    .map_too_large = "カードが {} 枚あるため、全体図はありません（全体図は {} 枚までのデッキに描きます）。"
                     "各カードのページに、そのカードの前後の図があります。",
    .map_not_drawn = "全体図は描けませんでした（{}）。各カードのページに、そのカードの前後の図があります。",
    .map_no_graphviz = "Graphviz の dot がインストールされていません",
    .search_label = "検索",
    .search_hint = "タイトルや選択肢の言葉",
    .search_found = "{} 枚見つかりました。",
    .search_first = "はじめの {} 枚を示します。",
    .search_none = "見つかりません。",
    .no_title = "（タイトルなし）",
    .blank_choice = "（空き）",
    .not_stored = "{} は未登録です。",
    .not_stored_box = "未登録",
    .document = "参照：",
    .command = "実行：",
    .document_missing = "見つかりません",
    .document_outside = "文書のディレクトリの外にあります",
    .from_heading = "このカードへ来るカード",
    .from_none = "このカードへ来るカードはありません。",
    .from_choice = "選択肢 {}",
    .more_from = "ほか {} 枚",
    .neighbourhood = "このカードの前後",
    .keys_hint = "数字キー 1〜5 で選択肢のカードへ進みます。",
};

// `text` with each {} replaced by the next of `values`, in order.
inline std::string filled(const char* text, std::initializer_list<std::string> values)
{
    std::string out;
    auto value = values.begin();
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '{' && c[1] == '}' && value != values.end()) {
            out += *value++;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

}  // namespace deck
