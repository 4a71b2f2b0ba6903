#include "whole_words_gtk.h"

#include <glib.h>

namespace gui::gtk {

namespace {

constexpr char WORD_JOINER[] = "\u2060";

bool is_hangul(gunichar c) {
    return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F);
}

}  // namespace

std::string with_korean_words_whole(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    gunichar previous = 0;
    for (const char* at = text.data(); at < text.data() + text.size();) {
        const char* next = g_utf8_find_next_char(at, text.data() + text.size());
        if (!next) next = text.data() + text.size();
        const gunichar c = g_utf8_get_char_validated(at, next - at);
        const bool valid = c != static_cast<gunichar>(-1) && c != static_cast<gunichar>(-2);
        if (valid && previous && !g_unichar_isspace(previous) && !g_unichar_isspace(c) &&
            (is_hangul(previous) || is_hangul(c)))
            out += WORD_JOINER;
        out.append(at, next);
        previous = valid ? c : 0;
        at = next;
    }
    return out;
}

std::string without_word_joiners(std::string_view text) {
    std::string out(text);
    for (std::size_t found; (found = out.find(WORD_JOINER)) != std::string::npos;) out.erase(found, 3);
    return out;
}

}  // namespace gui::gtk
