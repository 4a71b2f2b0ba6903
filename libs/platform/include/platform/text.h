#pragma once
// UTF-8 is the text of every string inside the programs; UTF-16 exists only at the
// Windows API boundary, converted with these.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Invalid UTF-8 becomes U+FFFD, so a conversion never throws.
std::wstring to_wide(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);

bool is_valid_utf8(std::string_view bytes);

// The code point of UTF-8 at `pos`, which moves past it. A byte that starts no well-formed
// sequence (a stray continuation byte, a lead byte C0, C1 or F5-FF, an overlong form, a
// surrogate, a value past U+10FFFF, a sequence cut short) gives nullopt and moves one byte.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

// The UTF-8 of one code point; empty for a value past U+10FFFF.
std::string encode_utf8(char32_t code);

// Text in a Windows code page as UTF-8: 949 for Korean, or ANSI_CODE_PAGE for the
// system's ANSI page (UTF-8 itself on Linux). Empty when the bytes are not valid there.
constexpr unsigned ANSI_CODE_PAGE = 0;
constexpr unsigned KOREAN_CODE_PAGE = 949;
std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page);

}  // namespace platform
