#include "html.h"

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

constexpr std::string_view STYLE = R"(
body { font-family: "NanumGothic", sans-serif; font-size: 13px; margin: 8px 12px; color: #222; }
h1 { font-size: 16px; border-bottom: 2px solid #2b5b9a; padding-bottom: 4px; }
a { color: #1d4f91; }
.bar { display: flex; justify-content: space-between; align-items: center; background: #2b5b9a;
       color: #fff; padding: 6px 12px; margin: -8px -12px; }
.bar a { color: #fff; font-weight: bold; }
ul.menu li { margin: 4px 0; }
ul.toolbar { list-style: none; padding: 0; display: flex; gap: 6px; }
ul.toolbar li { border: 1px solid #8aa; background: #eef3f8; padding: 3px 10px; cursor: pointer; }
table.list { border-collapse: collapse; min-width: 560px; }
table.list td, table.list th { border: 1px solid #ccd; padding: 3px 8px; text-align: left; }
table.list th.sortable { cursor: pointer; text-decoration: underline; }
tr.selected td { background: #fff4c2; }
img.icon { width: 16px; height: 16px; cursor: pointer; vertical-align: middle; margin-right: 2px; }
.field { margin: 6px 0; }
.field label.caption { display: inline-block; width: 140px; }
.buttons { margin-top: 12px; display: flex; gap: 8px; }
.message { color: #a00; }
body.loading .content { display: none; }
)";

}  // namespace

std::string device_document(std::string_view title, std::string_view body, int delay_ms,
                            std::string_view script) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>";
    html += escape_html(title);
    html += "</title><style>";
    html += STYLE;
    html += "</style></head>\n<body";
    if (delay_ms > 0) html += " class=\"loading\"";
    html += ">\n";
    html += body;
    html += "\n<script>\nconst DEVICE_DELAY_MS = " + std::to_string(delay_ms) + ";\n";
    // The device prepares its pages slowly: the content appears after the delay.
    html += "window.addEventListener('load', () => setTimeout(() => "
            "document.body.classList.remove('loading'), DEVICE_DELAY_MS));\n";
    html += script;
    html += "\n</script></body></html>\n";
    return html;
}
