// What a page looks like now, for a report: its screenshot and the HTML of its documents.

#include <set>

#include "cores.h"
#include "reported_as.h"

namespace browser {

using namespace detail;

namespace {

// The document's markup with every password field's value attribute emptied. The
// copy is changed, never the page. Live values that were typed are not attributes,
// so they are not in the markup at all.
constexpr const char* DOCUMENT_HTML_EXPRESSION = R"js((() => {
  const root = document.documentElement;
  if (!root) return '';
  const copy = root.cloneNode(true);
  for (const input of copy.querySelectorAll('input')) {
    if ((input.getAttribute('type') || '').trim().toLowerCase() === 'password' && input.hasAttribute('value'))
      input.setAttribute('value', '');
  }
  const doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
  return doctype + copy.outerHTML;
})())js";

std::string decode_base64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int held = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) continue;  // padding and line breaks
        bits = (bits << 6) | static_cast<unsigned>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}

struct FrameInfo {
    std::string id, name, url;
};

void collect_frames(const json& tree, std::vector<FrameInfo>& out) {
    const json& frame = tree.value("frame", json::object());
    out.push_back({frame.value("id", ""), frame.value("name", ""), frame.value("url", "")});
    for (const json& child : tree.value("childFrames", json::array())) collect_frames(child, out);
}

}  // namespace

std::string Page::closed_reason() const {
    std::string reason = core_->closed_text();
    if (reason.empty() && core_->connection->closed()) reason = "browser has closed";
    return reason;
}

std::string Page::screenshot_png(Timeout timeout) {
    return reported_as("screenshot", [&] {
        json reply = core_->call("Page.captureScreenshot", {{"format", "png"}}, core_->deadline_for(timeout));
        std::string png = decode_base64(reply.value("data", ""));
        if (png.empty()) throw Error("screenshot failed: the browser gave no image");
        return png;
    });
}

std::vector<Page::DocumentHtml> Page::documents_html(Timeout timeout) {
    const Deadline deadline = core_->deadline_for(timeout);
    std::vector<FrameInfo> frames;
    reported_as("read frames", [&] {
        collect_frames(core_->call("Page.getFrameTree", json::object(), deadline).value("frameTree", json::object()),
                       frames);
    });
    // Frames of other sites run in processes of their own: each has a tree of its own.
    for (const auto& session : core_->all_sessions()) {
        if (session == core_->session) continue;
        try {
            collect_frames(core_->call_in(session, "Page.getFrameTree", json::object(), deadline)
                               .value("frameTree", json::object()),
                           frames);
        } catch (const ProtocolError&) {
            // Gone meanwhile: nothing to read there.
        }
    }
    std::vector<DocumentHtml> out;
    std::set<std::string> seen;
    for (const auto& frame : frames) {
        if (frame.id.empty() || !seen.insert(frame.id).second) continue;
        try {
            const int world = core_->world(frame.id, deadline);
            json reply = core_->call_in(core_->session_for(frame.id), "Runtime.evaluate",
                                        {{"expression", DOCUMENT_HTML_EXPRESSION},
                                         {"contextId", world},
                                         {"returnByValue", true}},
                                        deadline);
            const json& result = reply.value("result", json::object());
            if (reply.contains("exceptionDetails") || !result.value("value", json()).is_string()) continue;
            out.push_back({frame.id == core_->main_frame_id() ? "" : frame.name, frame.url,
                           result["value"].get<std::string>()});
        } catch (const ProtocolError&) {
            core_->forget_world(frame.id);  // a document being replaced: left out
        } catch (const ClosedError& e) {
            throw Error(std::string("read documents failed: ") + e.what());
        } catch (const CallTimeout&) {
            break;  // what was read so far is kept
        }
    }
    return out;
}

}  // namespace browser
