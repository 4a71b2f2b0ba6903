#pragma once
// Pango breaks a line between any two Hangul syllables (the Unicode line-breaking
// default), so a wrapping text view splits Korean words ("시도\n하세요"). A word joiner
// (U+2060) between the characters of a word that holds Hangul leaves breaks only at
// blanks; the text box takes the joiners out again when its text is read.

#include <string>
#include <string_view>

namespace gui::gtk {

std::string with_korean_words_whole(std::string_view text);
std::string without_word_joiners(std::string_view text);

}  // namespace gui::gtk
