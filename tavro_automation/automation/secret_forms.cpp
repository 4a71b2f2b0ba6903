#include "automation/secret_forms.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

// Percent-encoding as forms (space as "+") and as addresses (space as "%20") write it,
// strict or leaving what JavaScript's encodeURIComponent leaves, in upper or lower hex.
std::vector<std::string> url_forms(const std::string& text) {
    std::vector<std::string> out;
    for (const bool plus : {true, false})
        for (const bool component : {false, true})
            for (const char* digits : {"0123456789ABCDEF", "0123456789abcdef"}) {
                std::string form;
                for (const unsigned char c : text) {
                    if (unreserved(c) || (component && std::string_view("!'()*").find(c) != std::string_view::npos))
                        form += static_cast<char>(c);
                    else if (c == ' ' && plus)
                        form += '+';
                    else
                        form += {'%', digits[c >> 4], digits[c & 15]};
                }
                out.push_back(form);
            }
    return out;
}

// Inside a JSON string: non-ASCII as itself or as \u escapes, and the variant that also
// escapes the characters HTML cares about (as serialisers meant for pages do).
std::vector<std::string> json_forms(const std::string& text) {
    const nlohmann::json value = text;
    auto inner = [](const std::string& quoted) { return quoted.substr(1, quoted.size() - 2); };
    const std::string ascii = inner(value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    std::string upper = ascii;
    for (std::size_t at = upper.find("\\u"); at != std::string::npos; at = upper.find("\\u", at + 2))
        std::transform(upper.begin() + at + 2, upper.begin() + std::min(at + 6, upper.size()), upper.begin() + at + 2,
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string html_safe;
    for (const char c : ascii) {
        switch (c) {
            case '<': html_safe += "\\u003c"; break;
            case '>': html_safe += "\\u003e"; break;
            case '&': html_safe += "\\u0026"; break;
            case '\'': html_safe += "\\u0027"; break;
            default: html_safe += c;
        }
    }
    std::string slashes;
    for (const char c : ascii) slashes += c == '/' ? std::string("\\/") : std::string(1, c);
    // Every markup character and the quote as \u escapes in upper-case hex, as PHP's
    // json_encode writes them with its JSON_HEX_* flags.
    std::string hex_all;
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == '\\' && i + 1 < ascii.size()) {
            hex_all += ascii[i + 1] == '"' ? std::string("\\u0022") : ascii.substr(i, 2);
            ++i;
            continue;
        }
        switch (ascii[i]) {
            case '<': hex_all += "\\u003C"; break;
            case '>': hex_all += "\\u003E"; break;
            case '&': hex_all += "\\u0026"; break;
            case '\'': hex_all += "\\u0027"; break;
            default: hex_all += ascii[i];
        }
    }
    return {inner(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), ascii, upper, html_safe,
            slashes, hex_all};
}

std::string base64(const std::string& text) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += {DIGITS[n >> 18], DIGITS[(n >> 12) & 63], DIGITS[(n >> 6) & 63], DIGITS[n & 63]};
    }
    if (i + 1 == text.size()) {
        const unsigned n = static_cast<unsigned char>(text[i]) << 16;
        out += {DIGITS[n >> 18], DIGITS[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
        out += {DIGITS[n >> 18], DIGITS[(n >> 12) & 63], DIGITS[(n >> 6) & 63], '='};
    }
    return out;
}

// As attributes and text of serialised HTML hold it (browsers differ on < and >), and
// with the numeric escapes of quotes that hand-written pages use.
std::vector<std::string> html_forms(const std::string& text) {
    auto escaped = [&text](const std::string& special) {
        std::string out;
        for (const char c : text) {
            if (special.find(c) == std::string::npos) {
                out += c;
                continue;
            }
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '\'': out += "&#39;"; break;
                default: out += "&quot;";
            }
        }
        return out;
    };
    return {text, escaped("&<>\""), escaped("&\""), escaped("&<>"), escaped("&<>\"'")};
}

// One HTML entity at text[at] ('&'), decoded; length 0 when it is none we know.
std::pair<std::string, std::size_t> entity(const std::string& text, std::size_t at) {
    static const std::pair<const char*, const char*> NAMED[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}};
    for (const auto& [name, value] : NAMED)
        if (text.compare(at, std::char_traits<char>::length(name), name) == 0)
            return {value, std::char_traits<char>::length(name)};
    return {"", 0};
}

// Text decoded from some escaping, each decoded byte mapped back to the stretch of the
// original it came from, so that a secret found in the decoded text is masked where it
// stands, however many of its characters were escaped and in whichever way.
struct Decoded {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> origin;  // per byte of text
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string utf8_of(unsigned long code) { return platform::encode_utf8(static_cast<char32_t>(code)); }

// One escape at text[at]: its decoded bytes and its length; length 0 when none starts there.
using DecodeOne = std::pair<std::string, std::size_t> (*)(const std::string& text, std::size_t at);

std::pair<std::string, std::size_t> percent_escape(const std::string& text, std::size_t at, bool plus_is_space) {
    if (plus_is_space && text[at] == '+') return {" ", 1};
    if (text[at] != '%' || at + 2 >= text.size()) return {"", 0};
    const int high = hex_value(text[at + 1]), low = hex_value(text[at + 2]);
    if (high < 0 || low < 0) return {"", 0};
    return {std::string(1, static_cast<char>(high * 16 + low)), 3};
}

std::pair<std::string, std::size_t> form_escape(const std::string& text, std::size_t at) {
    return percent_escape(text, at, true);
}

std::pair<std::string, std::size_t> address_escape(const std::string& text, std::size_t at) {
    return percent_escape(text, at, false);
}

std::pair<std::string, std::size_t> json_escape(const std::string& text, std::size_t at) {
    if (text[at] != '\\' || at + 1 >= text.size()) return {"", 0};
    const auto code_unit = [&text](std::size_t from) -> long {
        if (from + 6 > text.size() || text[from] != '\\' || text[from + 1] != 'u') return -1;
        long value = 0;
        for (std::size_t i = from + 2; i < from + 6; ++i) {
            const int digit = hex_value(text[i]);
            if (digit < 0) return -1;
            value = value * 16 + digit;
        }
        return value;
    };
    if (const long unit = code_unit(at); unit >= 0) {
        if (unit >= 0xD800 && unit < 0xDC00) {
            const long low = code_unit(at + 6);
            if (low >= 0xDC00 && low < 0xE000) return {utf8_of(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)), 12};
        }
        return {utf8_of(static_cast<unsigned long>(unit)), 6};
    }
    static const std::string SIMPLE = "\"\\/'bfnrt", MEANING = "\"\\/'\b\f\n\r\t";
    const std::size_t which = SIMPLE.find(text[at + 1]);
    if (which == std::string::npos) return {"", 0};
    return {std::string(1, MEANING[which]), 2};
}

// Named entities and numeric character references (&#34; &#x22;).
std::pair<std::string, std::size_t> entity_escape(const std::string& text, std::size_t at) {
    if (text[at] != '&') return {"", 0};
    if (at + 2 < text.size() && text[at + 1] == '#') {
        const bool hex = text[at + 2] == 'x' || text[at + 2] == 'X';
        unsigned long code = 0;
        const std::size_t digits_from = at + (hex ? 3 : 2);
        std::size_t i = digits_from;
        for (; i < text.size() && i < digits_from + 7; ++i) {
            const int digit = hex ? hex_value(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
            if (digit < 0) break;
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        }
        if (i == digits_from || i >= text.size() || text[i] != ';') return {"", 0};
        return {utf8_of(code), i + 1 - at};
    }
    return entity(text, at);
}

Decoded decoded(const std::string& text, DecodeOne decode_one) {
    Decoded out;
    for (std::size_t at = 0; at < text.size();) {
        auto [value, length] = decode_one(text, at);
        if (length == 0) {
            value = std::string(1, text[at]);
            length = 1;
        }
        for (const char c : value) {
            out.text += c;
            out.origin.emplace_back(at, at + length);
        }
        at += length;
    }
    return out;
}

// The escaping of decode_one undone on top of an earlier decoding, mapped to the original.
Decoded decoded_again(const Decoded& earlier, DecodeOne decode_one) {
    Decoded out = decoded(earlier.text, decode_one);
    for (auto& [from, to] : out.origin) {
        const std::size_t first = from, last = to - 1;
        from = earlier.origin[first].first;
        to = earlier.origin[last].second;
    }
    return out;
}

// Every stretch of text whose decoding is the secret, masked, from the back.
std::string masked_where_decoded(std::string text, const Decoded& decoding, const std::string& secret) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t at = decoding.text.find(secret); at != std::string::npos;
         at = decoding.text.find(secret, at + secret.size()))
        spans.emplace_back(decoding.origin[at].first, decoding.origin[at + secret.size() - 1].second);
    std::size_t limit = std::string::npos;
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        if (span->second > limit) continue;
        text.replace(span->first, span->second - span->first, SECRET_MASK);
        limit = span->first;
    }
    return text;
}

// The secret however a page or address escaped it: percent-encoded in part or whole, in
// either case, space as "+" or "%20"; JSON with any character as a \u escape; and either
// of them inside HTML's escapes.
std::string masked_in_escapes(std::string text, const std::string& secret) {
    for (const DecodeOne decode_one : {form_escape, address_escape, json_escape}) {
        text = masked_where_decoded(text, decoded(text, decode_one), secret);
        text = masked_where_decoded(text, decoded_again(decoded(text, entity_escape), decode_one), secret);
    }
    return text;
}

// Where the tag or comment that starts at html[at] ends ('>'), quoted attribute values
// and comments read whole.
std::size_t tag_end(const std::string& html, std::size_t at) {
    if (html.compare(at, 4, "<!--") == 0) {
        const std::size_t end = html.find("-->", at + 4);
        return end == std::string::npos ? end : end + 2;
    }
    char quote = 0;
    for (std::size_t i = at + 1; i < html.size(); ++i) {
        if (quote) {
            if (html[i] == quote) quote = 0;
        } else if (html[i] == '"' || html[i] == '\'') {
            quote = html[i];
        } else if (html[i] == '>') {
            return i;
        }
    }
    return std::string::npos;
}

// The text runs of an HTML document (between tags), decoded, each character mapped back
// to where it starts in the markup; a secret found across runs is masked run by run.
std::string masked_across_tags(const std::string& html, const std::string& secret) {
    struct Piece {
        std::size_t from, to;  // in html
    };
    std::string text;
    std::vector<Piece> origin;  // per byte of text
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] == '<') {
            const std::size_t end = tag_end(html, at);
            if (end == std::string::npos) break;
            at = end + 1;
            continue;
        }
        if (html[at] == '&') {
            const auto [value, length] = entity(html, at);
            if (length > 0) {
                for (const char c : value) {
                    text += c;
                    origin.push_back({at, at + length});
                }
                at += length;
                continue;
            }
        }
        text += html[at];
        origin.push_back({at, at + 1});
        ++at;
    }
    // Replacements from the back, so earlier positions stay valid.
    std::vector<std::pair<std::size_t, std::size_t>> matches;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + secret.size()))
        matches.emplace_back(at, at + secret.size());
    std::string out = html;
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
        // Runs of the match: contiguous stretches of markup between tags.
        std::vector<Piece> runs;
        for (std::size_t i = match->first; i < match->second; ++i) {
            if (!runs.empty() && origin[i].from <= runs.back().to)
                runs.back().to = std::max(runs.back().to, origin[i].to);
            else
                runs.push_back(origin[i]);
        }
        for (std::size_t r = runs.size(); r-- > 0;)
            out.replace(runs[r].from, runs[r].to - runs[r].from, r == 0 ? SECRET_MASK : "");
    }
    return out;
}

}  // namespace

std::vector<std::string> secret_forms(const std::vector<std::string>& secrets) {
    std::set<std::string> forms;
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        std::string unpadded = base64(secret);
        while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
        std::vector<std::string> plain = {secret, base64(secret), unpadded};
        for (const auto& form : url_forms(secret)) plain.push_back(form);
        for (const auto& form : json_forms(secret)) plain.push_back(form);
        for (const auto& form : plain)
            for (const auto& written : html_forms(form)) forms.insert(written);
    }
    std::vector<std::string> out(forms.begin(), forms.end());
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
}

std::string masked(std::string text, const std::vector<std::string>& secrets, bool is_html) {
    const std::size_t mask_length = sizeof SECRET_MASK - 1;
    for (const std::string& form : secret_forms(secrets))
        for (std::size_t at = text.find(form); at != std::string::npos; at = text.find(form, at + mask_length))
            text.replace(at, form.size(), SECRET_MASK);
    for (const auto& secret : secrets)
        if (!secret.empty()) text = masked_in_escapes(text, secret);
    if (is_html)
        for (const auto& secret : secrets)
            if (!secret.empty()) text = masked_across_tags(text, secret);
    return text;
}
