#pragma once
// The spellings in which a page, its address or a log can hold a secret: as typed, as
// HTML escapes it, URL-encoded, JSON-escaped and in base64, and combinations of them.

#include <string>
#include <vector>

// Every spelling of each non-empty secret, longest first (so that a longer spelling is
// replaced before a shorter one that it contains).
std::vector<std::string> secret_forms(const std::vector<std::string>& secrets);

// text with every spelling of the secrets replaced by "********". In HTML, a secret
// whose characters are spread over several text runs between tags (<b>Pa</b><i>ss</i>)
// is found too: its first run becomes the mask, the rest of it is dropped.
std::string masked(std::string text, const std::vector<std::string>& secrets, bool is_html);

inline constexpr char SECRET_MASK[] = "********";
