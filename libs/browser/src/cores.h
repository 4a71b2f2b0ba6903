#pragma once
// The shared state behind the public handles.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "browser_process.h"
#include "connection.h"
#include "profile_folder.h"
#include "steps.h"

namespace browser::detail {

// Limit for the calls of closing and cleaning up, which have no caller's limit.
constexpr std::chrono::milliseconds CLOSE_TIMEOUT{5000};

struct PageCore;

struct BrowserCore {
    std::unique_ptr<ProfileFolder> profile;
    std::unique_ptr<BrowserProcess> process;
    std::unique_ptr<Connection> connection;
    std::chrono::milliseconds default_timeout = DEFAULT_TIMEOUT;
    std::string version;
    std::mutex close_mutex;
    std::atomic<bool> closed{false};
    // Pages by session, for the browser-level events that concern them (under the state lock).
    std::map<std::string, PageCore*> pages;

    void on_event(const std::string& method, const json& params);
    void close();
    ~BrowserCore();
};

struct ContextCore {
    std::shared_ptr<BrowserCore> browser;
    std::string id;
    std::mutex mutex;
    bool closed = false;
    std::vector<std::weak_ptr<PageCore>> pages;
};

struct FacilityCore {
    std::mutex mutex;
    std::vector<std::weak_ptr<BrowserCore>> browsers;
};

struct DialogCore {
    std::shared_ptr<PageCore> page;
    std::string session;  // the page's or that of the frame that raised it
    std::string type, message;
    bool handled = false;
};

struct PageCore : std::enable_shared_from_this<PageCore> {
    std::shared_ptr<BrowserCore> browser;
    std::shared_ptr<ContextCore> context;
    Connection* connection = nullptr;
    std::string target_id;
    std::string session;
    std::chrono::milliseconds default_timeout = DEFAULT_TIMEOUT;

    // Changed by events on the reader thread; guarded by the connection's state lock.
    std::string closed_reason;  // empty while open
    std::string main_frame;
    std::string url;
    std::map<std::string, int> worlds;  // frame id -> our isolated world's context id
    // Frames that run in a process of their own (another site): frame id -> their session.
    std::map<std::string, std::string> frame_sessions;
    std::set<std::string> lifecycle;    // "frame loader name" of lifecycle events seen
    std::vector<std::string> main_loaders;  // documents committed in the main frame, in order
    // Counts the signs that a document of the page or of a frame has moved on (navigated,
    // parsed, loaded): a waiting action tries again at once on each.
    unsigned long long document_changes = 0;
    // Counts the dialogs of the page that have been answered (by a handler or dismissed).
    unsigned long long dialogs_answered = 0;
    // The main frame's last error page: the address it stands for and its document.
    std::string unreachable_url, unreachable_loader;
    // The certificate chain (base64 DER, the server's first) of the page's last security
    // state that had one, and how many such states have come.
    std::vector<std::string> shown_certificates;
    unsigned long long certificate_states = 0;
    DialogHandler dialog_handler;
    // Set when an action made remote objects, which it releases when its attempt ends.
    bool objects_made = false;

    ~PageCore();

    // Calls on the page's session, or on the session of one of its frames. Throws
    // ClosedError with the page's own reason.
    json call(const std::string& method, const json& params, Deadline deadline);
    json call_in(const std::string& on_session, const std::string& method, const json& params, Deadline deadline);
    // The session that reaches the frame's document.
    std::string session_for(const std::string& frame_id);
    std::vector<std::string> all_sessions();
    void on_event(const std::string& from_session, const std::string& method, const json& params);
    void handle_event(const std::string& from_session, const std::string& method, const json& params);
    void attach_frame_target(const json& params);
    void listen(const std::string& on_session);
    void mark_closed(const std::string& reason);  // with the state lock held
    std::string closed_text();                    // empty while open
    void check_open();
    Deadline deadline_for(Timeout timeout) const;
    std::chrono::milliseconds limit_for(Timeout timeout) const { return timeout ? *timeout : default_timeout; }
    // Our isolated world in the frame, made when missing.
    int world(const std::string& frame_id, Deadline deadline);
    void forget_world(const std::string& frame_id);
    std::string main_frame_id();
    unsigned long long document_changes_now();
};

std::shared_ptr<PageCore> open_page(const std::shared_ptr<ContextCore>& context);

}  // namespace browser::detail
