#pragma once
// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on
// the session bus, on a thread of its own: it keeps each notice it is given, answers
// when the test lets it (so a test sees whether the sender waited), and plays the user's
// click on a notice.

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tray_host {

struct ReceivedNotice {
    std::string application, summary, body;
    std::vector<std::string> actions;  // key, label, key, label...
};

class StandInNoticeService {
public:
    // body_markup: whether the service says it reads the body as markup.
    explicit StandInNoticeService(bool body_markup);
    ~StandInNoticeService();
    StandInNoticeService(const StandInNoticeService&) = delete;
    StandInNoticeService& operator=(const StandInNoticeService&) = delete;

    bool running();
    std::vector<ReceivedNotice> notices();
    // Notices answered so far; each is answered (with its id, 1, 2, ...) once let go.
    int answered();
    void let_answers_go();
    // The user clicks the notice with this id (the "default" action).
    void click(unsigned id);

private:
    void serve();
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                        GDBusMethodInvocation*, gpointer);
    void answer_held();  // its own thread

    const bool markup;
    std::thread thread;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    GDBusConnection* bus = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    enum class State { Starting, Owned, Failed } state = State::Starting;
    std::vector<ReceivedNotice> received;
    std::vector<GDBusMethodInvocation*> held;
    bool answers_free = false;
    int answered_count = 0;
};

}  // namespace tray_host
