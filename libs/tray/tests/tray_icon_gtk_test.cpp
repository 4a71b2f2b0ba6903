// The real AppIndicator icon, seen from the tray host's side: a stand-in
// StatusNotifierWatcher on the session bus takes the icon's registration, and the test
// reads the item and its menu over D-Bus and clicks the items as a desktop shell would.
// Needs a display and a private session bus (the test is registered under
// dbus-run-session on a private display); where either is missing it skips, or fails
// under scripts/test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "late_session_bus.h"
#include "notice_service_standin.h"
#include "testing/eventually.h"
#include "testing/missing_tool.h"
#include "tray/tray_icon.h"
#include "tray_host_standin.h"

namespace {

using namespace std::chrono_literals;

using namespace tray_host;

using testing_support::eventually;

// Runs what the main loop has pending, as the GUI thread would between two looks.
void turn() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

class NativeTrayIcon : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gtk_init_check(nullptr, nullptr)) MISSING_TOOL("no display");
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus) MISSING_TOOL("no session bus");
        g_object_unref(bus);
    }

    tray::TrayIconOptions options() {
        return {"tray-test", "Tray test", {},
                {{"열기", [this] { chosen.push_back("열기"); }}, {"종료", [this] { chosen.push_back("종료"); }}},
                [this](tray::Action action) { posted.push_back(std::move(action)); }};
    }

    // Options whose changes of usable() are kept in `seen` as run_posted() runs them.
    tray::TrayIconOptions watched_options() {
        tray::TrayIconOptions given = options();
        given.on_usable_change = [this](bool usable) { seen.push_back(usable); };
        return given;
    }

    // Runs the calls the icon has posted, as the GUI thread would.
    void run_posted() {
        for (auto& call : std::exchange(posted, {})) call();
    }

    std::vector<tray::Action> posted;
    std::vector<std::string> chosen;
    std::vector<bool> seen;
};

// At logon the tray host may start after Tavro: the icon waits for it, unusable until then.
TEST_F(NativeTrayIcon, WithoutATrayHostTheIconIsUnusableUntilOneAppears) {
    std::shared_ptr<tray::TrayIcon> icon;
    ASSERT_NO_THROW(icon = tray::make_native_tray_icon(watched_options()));
    EXPECT_FALSE(eventually([&] { return turn(), run_posted(), icon->usable(); }, 500ms, "usable without a host"));
    EXPECT_TRUE(seen.empty());

    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    ASSERT_TRUE(eventually([&] { return turn(), run_posted(), icon->usable(); }, 15s, "the late host takes the icon"));
    EXPECT_EQ(std::vector<bool>{true}, seen);
    EXPECT_FALSE(watcher.items().empty());
    icon->stop();
}

// The window stays responsive while the bus is slow: nothing on the GUI thread waits for it.
TEST_F(NativeTrayIcon, TheGuiThreadNeverWaitsForTheBus) {
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    late_session_bus::SlowCallsOnThisThread slow_bus(500ms);
    auto icon = tray::make_native_tray_icon(options());
    ASSERT_TRUE(eventually([&] { return turn(), icon->usable(); }, 15s, "the host takes the icon"));
    icon->stop();
    EXPECT_EQ(0, slow_bus.calls()) << "synchronous bus calls on the GUI thread";
}

// How soon the indicator gets the session bus. On a loaded machine it may see the tray
// host before it has the bus; the icon must still reach the tray, whole.
struct BusCase {
    const char* name;
    std::chrono::milliseconds indicator_bus_delay;
};

void PrintTo(const BusCase& c, std::ostream* out) { *out << c.name; }

class NativeTrayIconOnABus : public NativeTrayIcon, public testing::WithParamInterface<BusCase> {};

TEST_P(NativeTrayIconOnABus, HostSeesTheIconAndItsPlainMenuAndAClickPostsTheItem) {
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    if (GetParam().indicator_bus_delay > 0ms)
        late_session_bus::hold_back_next_indicator_request(GetParam().indicator_bus_delay);
    auto icon = tray::make_native_tray_icon(options());
    ASSERT_TRUE(eventually([&] { return turn(), !watcher.items().empty(); }, 15s, "the icon registers"));
    RegisteredItem item = watcher.items().back();

    GVariant* values = item_properties(item);
    ASSERT_NE(nullptr, values);
    EXPECT_EQ("tray-test", text_property(values, "Id"));
    EXPECT_EQ("Tray test", text_property(values, "Title"));
    EXPECT_EQ("Active", text_property(values, "Status"));
    std::string theme_path = text_property(values, "IconThemePath");
    std::string icon_name = text_property(values, "IconName");
    EXPECT_TRUE(g_file_test((theme_path + "/" + icon_name + ".png").c_str(), G_FILE_TEST_EXISTS))
        << "the white image is written where the host looks: " << theme_path << "/" << icon_name;
    std::string menu_path = text_property(values, "Menu");
    g_variant_unref(values);

    auto items = served_menu_items(item, menu_path, 10s);
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ("열기", items[0].label);
    EXPECT_EQ("종료", items[1].label);
    EXPECT_TRUE(items[0].plain && items[1].plain) << "enabled, unchecked, no separator";

    for (std::size_t i : {1u, 0u}) {
        chosen.clear();
        posted.clear();
        ASSERT_TRUE(click(item, menu_path, items[i].id));
        ASSERT_TRUE(eventually([&] { return turn(), !posted.empty(); }, 2s, "a posted call")) << items[i].label;
        EXPECT_TRUE(chosen.empty()) << "the action runs only when the posted call runs";
        posted.front()();
        EXPECT_EQ(std::vector<std::string>{items[i].label}, chosen);
    }

    // This bus has no notification service: the notice is dropped, and nothing waits for it.
    posted.clear();
    icon->notify("스캔 수신", "a.pdf", [this] { chosen.push_back("notice"); });
    EXPECT_FALSE(eventually([&] { return turn(), !posted.empty(); }, 200ms, "a posted call"));

    icon->stop();
    EXPECT_TRUE(icon->stopped());
    std::string failure;
    GVariant* status = call_while_turning(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties", "Get",
                                          g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Status"), &failure);
    if (status) {
        GVariant* inner = nullptr;
        g_variant_get(status, "(v)", &inner);
        EXPECT_STREQ("Passive", g_variant_get_string(inner, nullptr)) << "a stopped icon leaves the tray";
        g_variant_unref(inner);
        g_variant_unref(status);
    }
    EXPECT_FALSE(g_file_test(theme_path.c_str(), G_FILE_TEST_EXISTS)) << "its image folder is removed";
}

// Stopped from another thread while the GUI thread is busy for longer than stop() waits:
// the removal stays queued, and the icon lives on until the GUI thread has run it, even
// though the stopping thread drops its last reference at once.
TEST_F(NativeTrayIcon, StoppedAndDroppedOffTheGuiThreadLivesUntilItsQueuedRemovalHasRun) {
    std::shared_ptr<tray::TrayIcon> icon = tray::make_native_tray_icon(options());
    turn();
    std::weak_ptr<tray::TrayIcon> watched = icon;
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool gui_busy = false, dropped = false;
    } shared;
    // A dispatch of the GUI thread's own that lasts until the icon has been dropped.
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Shared*>(data);
            std::unique_lock hold(s->lock);
            s->gui_busy = true;
            s->changed.notify_all();
            s->changed.wait(hold, [s] { return s->dropped; });
            return G_SOURCE_REMOVE;
        },
        &shared);
    std::thread other([&] {
        {
            std::unique_lock hold(shared.lock);
            shared.changed.wait(hold, [&] { return shared.gui_busy; });
        }
        icon->stop();
        icon.reset();
        std::lock_guard hold(shared.lock);
        shared.dropped = true;
        shared.changed.notify_all();
    });
    while (g_main_context_iteration(nullptr, FALSE) && !shared.dropped) {
    }
    other.join();
    EXPECT_FALSE(watched.expired()) << "freed while its removal was still queued";
    turn();
    EXPECT_TRUE(watched.expired()) << "kept after its removal has run";
}

// The close button relies on this: a hidden window is reachable only while a host shows the icon.
// An item the program adds while it runs reaches the host's menu in its place, and its
// click posts its own action; once removed, the host's menu is as before.
TEST_F(NativeTrayIcon, AnItemAddedWhileRunningIsShownInItsPlaceAndGoesWhenRemoved) {
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    auto icon = tray::make_native_tray_icon(options());
    ASSERT_TRUE(eventually([&] { return turn(), !watcher.items().empty(); }, 15s, "the icon registers"));
    RegisteredItem item = watcher.items().back();
    GVariant* values = item_properties(item);
    ASSERT_NE(nullptr, values);
    const std::string menu_path = text_property(values, "Menu");
    g_variant_unref(values);
    ASSERT_EQ(2u, served_menu_items(item, menu_path, 10s).size());

    icon->add_menu_item(0, {"고치기", [this] { chosen.push_back("고치기"); }});
    auto labels = [&] {
        turn();
        std::vector<std::string> shown;
        for (const auto& entry : menu_items(item, menu_path)) shown.push_back(entry.label);
        return shown;
    };
    const std::vector<std::string> added = {"고치기", "열기", "종료"};
    ASSERT_TRUE(eventually([&] { return labels() == added; }, 5s, "the added item")) << testing::PrintToString(labels());
    ASSERT_TRUE(click(item, menu_path, menu_items(item, menu_path)[0].id));
    ASSERT_TRUE(eventually([&] { return turn(), !posted.empty(); }, 2s, "a posted call"));
    run_posted();
    EXPECT_EQ(std::vector<std::string>{"고치기"}, chosen);

    icon->remove_menu_item("고치기");
    const std::vector<std::string> plain = {"열기", "종료"};
    EXPECT_TRUE(eventually([&] { return labels() == plain; }, 5s, "the item gone")) << testing::PrintToString(labels());
    icon->stop();
    icon->add_menu_item(0, {"늦은 항목", [] {}});  // a stopped icon takes it without harm
}

TEST_F(NativeTrayIcon, UsableWhileATrayHostShowsItAndNotOnceTheHostLeaves) {
    auto watcher = std::make_unique<StandInWatcher>();
    ASSERT_TRUE(watcher->running()) << "the stand-in tray host could not take the watcher's name";
    auto icon = tray::make_native_tray_icon(watched_options());
    ASSERT_TRUE(eventually([&] { return turn(), run_posted(), icon->usable(); }, 15s, "the host takes the icon"));
    EXPECT_EQ(std::vector<bool>{true}, seen);

    // No XEmbed tray on this display either, so the plain status icon has nowhere to go.
    watcher.reset();
    ASSERT_TRUE(eventually([&] { return turn(), run_posted(), !icon->usable(); }, 15s, "unusable without a host"));
    EXPECT_EQ((std::vector<bool>{true, false}), seen);

    icon->stop();
    EXPECT_FALSE(icon->usable());
}

// A host that does not take the icon shows nothing, though it owns the watcher's name:
// a window hidden behind that icon could not come back.
struct RefusalCase {
    const char* name;
    StandInWatcher::Registrations answer;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class NativeTrayIconRefused : public NativeTrayIcon, public testing::WithParamInterface<RefusalCase> {};

TEST_P(NativeTrayIconRefused, IsNeverUsable) {
    StandInWatcher watcher(GetParam().answer);
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    auto icon = tray::make_native_tray_icon(watched_options());
    ASSERT_TRUE(eventually([&] { return turn(), run_posted(), watcher.refused() > 0; }, 15s, "the icon asks the host"));
    EXPECT_FALSE(eventually([&] { return turn(), run_posted(), icon->usable(); }, 2s, "usable though refused"));
    EXPECT_TRUE(seen.empty());
    icon->stop();
}

INSTANTIATE_TEST_SUITE_P(Hosts, NativeTrayIconRefused,
                         testing::Values(RefusalCase{"NeverAnswering", StandInWatcher::Registrations::NeverAnswered},
                                         RefusalCase{"AnsweringWithAnError",
                                                     StandInWatcher::Registrations::AnsweredWithError}),
                         [](const auto& info) { return std::string(info.param.name); });

// A panel with an XEmbed tray, in a process of its own: it prints lines that a test reads.
class XEmbedTrayProcess {
public:
    XEmbedTrayProcess() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(XEMBED_TRAY_STANDIN, XEMBED_TRAY_STANDIN, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        output = out[0];
    }
    ~XEmbedTrayProcess() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        if (output >= 0) ::close(output);
    }
    // True once the tray has printed this line; reads what has come without waiting.
    bool said(const std::string& line) {
        pollfd ready{output, POLLIN, 0};
        char buffer[256];
        while (output >= 0 && ::poll(&ready, 1, 0) > 0) {
            ssize_t n = ::read(output, buffer, sizeof buffer);
            if (n <= 0) break;
            printed.append(buffer, static_cast<std::size_t>(n));
        }
        return printed.find(line + "\n") != std::string::npos;
    }
    std::string printed;

private:
    pid_t pid = -1;
    int output = -1;
};

// A desktop with an XEmbed tray and no StatusNotifier host shows the indicator's plain
// status icon: usable once the tray has embedded it.
TEST_F(NativeTrayIcon, UsableWhenAnXEmbedTrayEmbedsThePlainIcon) {
    XEmbedTrayProcess panel;
    ASSERT_TRUE(eventually([&] { return panel.said("ready"); }, 10s, "the tray is ready")) << panel.printed;
    auto icon = tray::make_native_tray_icon(watched_options());
    ASSERT_TRUE(eventually([&] { return turn(), run_posted(), icon->usable(); }, 15s, "the tray embeds the icon"));
    EXPECT_TRUE(eventually([&] { return panel.said("embedded 1"); }, 10s, "the tray has it")) << panel.printed;
    EXPECT_EQ(std::vector<bool>{true}, seen);
    icon->stop();
    EXPECT_FALSE(icon->usable());
}

// A service that reads the body as markup gets the text escaped (a scan may be called
// "a<b>&c.pdf"); one that does not gets it as it is. Either way the GUI thread goes on
// before the service has answered.
struct NoticeCase {
    const char* name;
    bool body_markup;
    const char* body_sent;
};

void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }

class NativeTrayNotice : public NativeTrayIcon, public testing::WithParamInterface<NoticeCase> {};

TEST_P(NativeTrayNotice, GoesToTheServiceWithoutWaitingAsPlainTextAndItsClickPostsItsAction) {
    StandInWatcher watcher;
    ASSERT_TRUE(watcher.running()) << "the stand-in tray host could not take the watcher's name";
    StandInNoticeService service(GetParam().body_markup);
    ASSERT_TRUE(service.running()) << "the stand-in notification service could not take its name";
    auto icon = tray::make_native_tray_icon(options());

    icon->notify("스캔 수신", "a<b>&c.pdf", [this] { chosen.push_back("notice"); });
    EXPECT_EQ(0, service.answered()) << "the GUI thread waited for the service";
    ASSERT_TRUE(eventually([&] { return turn(), !service.notices().empty(); }, 10s, "the service gets the notice"));
    ReceivedNotice notice = service.notices().front();
    EXPECT_EQ("tray-test", notice.application);
    EXPECT_EQ("스캔 수신", notice.summary);
    EXPECT_EQ(GetParam().body_sent, notice.body);
    ASSERT_GE(notice.actions.size(), 2u);
    EXPECT_EQ("default", notice.actions[0]) << "a click on the notice itself";

    service.let_answers_go();
    ASSERT_TRUE(eventually([&] { return turn(), service.answered() == 1; }, 10s, "the service answers"));
    // The answer (its id) reaches the icon on the GUI thread's loop; a click may follow at once.
    ASSERT_TRUE(eventually(
        [&] {
            turn();
            if (posted.empty()) service.click(1);
            return turn(), !posted.empty();
        },
        10s, "the click posts its action"));
    EXPECT_TRUE(chosen.empty());
    posted.front()();
    EXPECT_EQ(std::vector<std::string>{"notice"}, chosen);
}

INSTANTIATE_TEST_SUITE_P(Services, NativeTrayNotice,
                         testing::Values(NoticeCase{"ReadsMarkup", true, "a&lt;b&gt;&amp;c.pdf"},
                                         NoticeCase{"ReadsPlainText", false, "a<b>&c.pdf"}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Indicators, NativeTrayIconOnABus,
                         testing::Values(BusCase{"BusAtOnce", 0ms}, BusCase{"BusAfterTheHost", 500ms}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
