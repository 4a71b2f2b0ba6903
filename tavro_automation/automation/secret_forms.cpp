#include "automation/secret_forms.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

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
    return {inner(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), ascii, upper, html_safe,
            slashes};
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
        std::vector<std::string> plain = {secret, base64(secret)};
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
    if (is_html)
        for (const auto& secret : secrets)
            if (!secret.empty()) text = masked_across_tags(text, secret);
    return text;
}
