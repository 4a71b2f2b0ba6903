// The log box's Korean words are never broken in the middle: Pango, which lays the text
// out, finds no line break inside a word once its characters are joined.
#include <gtest/gtest.h>

#include <pango/pango.h>

#include <cstring>
#include <string>
#include <vector>

#include "whole_words_gtk.h"

namespace {

// The characters after which Pango may break the line.
std::vector<std::string> breakable_pieces(const std::string& text) {
    const int count = g_utf8_strlen(text.c_str(), -1);
    std::vector<PangoLogAttr> attributes(count + 1);
    pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1, pango_language_from_string("ko"),
                        attributes.data(), count + 1);
    std::vector<std::string> pieces(1);
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i) {
        if (i > 0 && attributes[i].is_line_break) pieces.emplace_back();
        const char* next = g_utf8_next_char(at);
        pieces.back().append(at, next);
        at = next;
    }
    return pieces;
}

// Every place Pango may break the line follows a blank.
bool breaks_only_at_blanks(const std::vector<std::string>& pieces) {
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
        if (gui::gtk::without_word_joiners(pieces[i]).back() != ' ') return false;
    return true;
}

TEST(WholeWords, KoreanWordsBreakOnlyAtBlanksAndTheTextReadsBackAsGiven) {
    const std::string line = "다른 포트(예: 2122)를 넣고 다시 시도하세요. 'D-스캔'을 10.0.0.5로 고치세요.";
    ASSERT_FALSE(breaks_only_at_blanks(breakable_pieces(line))) << "Pango alone breaks inside Korean words";

    const std::string joined = gui::gtk::with_korean_words_whole(line);

    EXPECT_TRUE(breaks_only_at_blanks(breakable_pieces(joined))) << [&] {
        std::string shown;
        for (const auto& piece : breakable_pieces(joined)) shown += "[" + gui::gtk::without_word_joiners(piece) + "]";
        return shown;
    }();
    EXPECT_EQ(line, gui::gtk::without_word_joiners(joined));
}

}  // namespace
