// What a page looks like now, for a report: its screenshot and the HTML of its documents.

#include <set>

#include "certificate.h"
#include "cores.h"
#include "reported_as.h"

namespace browser {

using namespace detail;

namespace {

// The document's markup as it would be safe to keep: no script element, no inline event
// handler or javascript: address, and no field's value (input values, the text of text
// areas, which option is selected), names and types kept. The copy is changed, never the
// page. Live values that were typed are not attributes, so they are not in it either.
constexpr const char* DOCUMENT_HTML_EXPRESSION = R"js((() => {
  const root = document.documentElement;
  if (!root) return '';
  const copy = root.cloneNode(true);
  for (const script of copy.querySelectorAll('script')) script.remove();
  for (const element of [copy, ...copy.querySelectorAll('*')]) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      const value = attribute.value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (name.startsWith('on') || value.startsWith('javascript:') || value.startsWith('vbscript:'))
        element.removeAttribute(attribute.name);
    }
  }
  for (const input of copy.querySelectorAll('input')) input.removeAttribute('value');
  for (const area of copy.querySelectorAll('textarea')) area.textContent = '';
  for (const option of copy.querySelectorAll('option')) option.removeAttribute('selected');
  const doctype = document.doctype ? '<!DOCTYPE ' + document.doctype.name + '>\n' : '';
  return doctype + copy.outerHTML;
})())js";

// Masks, in the live page, what a screenshot would show of a field's value, and every
// occurrence of the given texts in the page's text, also one spread over elements.
// Buttons keep their labels.
constexpr const char* MASK_SHOWN_FUNCTION = R"js(function (texts) {
  const mask = '********';
  const kept = new Set(['button', 'submit', 'reset', 'image', 'checkbox', 'radio', 'file', 'hidden', 'range', 'color']);
  for (const input of document.querySelectorAll('input')) {
    if (kept.has((input.type || '').toLowerCase()) || input.value === '') continue;
    input.value = mask;
  }
  for (const area of document.querySelectorAll('textarea')) if (area.value !== '') area.value = mask;
  const wanted = texts.filter(t => t.length > 0);
  if (wanted.length && document.body) {
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      let text = node.nodeValue;
      for (const t of wanted) text = text.split(t).join(mask);
      if (text !== node.nodeValue) node.nodeValue = text;
    }
    // A text spread over several nodes (<b>Pa</b><i>ss</i>): its first part shows the mask,
    // the rest goes. Each round masks one, on the nodes as they are then.
    for (const t of wanted) {
      for (let round = 0; round < 100; ++round) {
        const nodes = [];
        let joined = '';
        const all = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let node = all.nextNode(); node; node = all.nextNode()) {
          nodes.push([node, joined.length]);
          joined += node.nodeValue;
        }
        const at = joined.indexOf(t);
        if (at < 0) break;
        const end = at + t.length;
        let first = true;
        for (const [node, start] of nodes) {
          const stop = start + node.nodeValue.length;
          if (stop <= at || start >= end) continue;
          const value = node.nodeValue;
          node.nodeValue = value.slice(0, Math.max(at, start) - start) + (first ? mask : '') +
                           value.slice(Math.min(end, stop) - start);
          first = false;
        }
      }
    }
  }
  return true;
})js";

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

namespace {

// Every document of the page and of its frames, once each, the page first; visit gets
// the frame, the session that reaches it and our world in it. A document being replaced
// meanwhile is left out; a call the browser does not answer in time ends the round with
// what was done so far.
template <typename Visit>
void each_document(PageCore& core, const std::string& what, Deadline deadline, Visit&& visit) {
    std::vector<FrameInfo> frames;
    reported_as(what, [&] {
        collect_frames(core.call("Page.getFrameTree", json::object(), deadline).value("frameTree", json::object()),
                       frames);
    });
    // Frames of other sites run in processes of their own: each has a tree of its own.
    for (const auto& session : core.all_sessions()) {
        if (session == core.session) continue;
        try {
            collect_frames(core.call_in(session, "Page.getFrameTree", json::object(), deadline)
                               .value("frameTree", json::object()),
                           frames);
        } catch (const ProtocolError&) {
            // Gone meanwhile: nothing to read there.
        }
    }
    std::set<std::string> seen;
    for (const auto& frame : frames) {
        if (frame.id.empty() || !seen.insert(frame.id).second) continue;
        try {
            visit(frame, core.session_for(frame.id), core.world(frame.id, deadline));
        } catch (const ProtocolError&) {
            core.forget_world(frame.id);
        } catch (const ClosedError& e) {
            throw Error(what + " failed: " + e.what());
        } catch (const CallTimeout&) {
            break;
        }
    }
}

}  // namespace

std::vector<Page::DocumentHtml> Page::documents_html(Timeout timeout) {
    const Deadline deadline = core_->deadline_for(timeout);
    std::vector<DocumentHtml> out;
    each_document(*core_, "read documents", deadline,
                  [&](const FrameInfo& frame, const std::string& session, int world) {
                      json reply = core_->call_in(session, "Runtime.evaluate",
                                                  {{"expression", DOCUMENT_HTML_EXPRESSION},
                                                   {"contextId", world},
                                                   {"returnByValue", true}},
                                                  deadline);
                      const json& result = reply.value("result", json::object());
                      if (reply.contains("exceptionDetails") || !result.value("value", json()).is_string()) return;
                      out.push_back({frame.id == core_->main_frame_id() ? "" : frame.name, frame.url,
                                     result["value"].get<std::string>()});
                  });
    return out;
}

void Page::mask_shown_values(const std::vector<std::string>& texts, Timeout timeout) {
    const Deadline deadline = core_->deadline_for(timeout);
    each_document(*core_, "mask shown values", deadline, [&](const FrameInfo&, const std::string& session, int world) {
        core_->call_in(session, "Runtime.callFunctionOn",
                       {{"functionDeclaration", MASK_SHOWN_FUNCTION},
                        {"executionContextId", world},
                        {"arguments", json::array({{{"value", texts}}})},
                        {"returnByValue", true}},
                       deadline);
    });
}

}  // namespace browser
