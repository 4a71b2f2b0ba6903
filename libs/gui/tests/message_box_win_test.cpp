// The Win32 message and question boxes, in this process: their text must be laid out in
// the font it is drawn with, and that font must have Hangul, or Korean text shows cut
// off or as empty squares; their buttons carry the caller's words.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "testing/poll_until.h"

namespace {

struct Seen {
    std::atomic<bool> found{false};
    std::wstring text;
    bool has_hangul = false;
    RECT control{};
    RECT needed{};
    std::vector<std::wstring> buttons;  // in the order the box holds them
};

struct Search {
    const std::wstring* message;
    Seen* seen;
};

BOOL CALLBACK inspect(HWND child, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    wchar_t text[1024] = L"";
    GetWindowTextW(child, text, 1024);
    wchar_t window_class[64] = L"";
    GetClassNameW(child, window_class, 64);
    if (_wcsicmp(window_class, L"Button") == 0) search.seen->buttons.push_back(text);
    if (*search.message != text) return TRUE;
    Seen& seen = *search.seen;
    seen.text = text;
    auto font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
    seen.has_hangul = font && gui::win32::has_hangul(font);
    GetClientRect(child, &seen.control);
    HDC dc = GetDC(child);
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    seen.needed = {0, 0, seen.control.right, 0};
    DrawTextW(dc, text, -1, &seen.needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(child, dc);
    return TRUE;
}

// Looks at the box once it shows, then answers it with Escape.
std::thread answer_when_shown(const std::wstring& title, const std::wstring& message, Seen& seen) {
    return std::thread([title, message, &seen] {
        testing_support::poll_until(
            [&] {
                HWND box = FindWindowW(nullptr, title.c_str());
                if (!box || !IsWindowVisible(box)) return false;
                Search search{&message, &seen};
                EnumChildWindows(box, inspect, reinterpret_cast<LPARAM>(&search));
                seen.found = !seen.text.empty();
                PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
                return true;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(50));
    });
}

// Under Wine without an X display no window can be made; gui_tests_on_display runs
// these cases again on a private one.
bool can_show_windows() {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
}

TEST(MessageBoxes, KoreanTextIsLaidOutInTheFontItIsDrawnWith) {
    if (!can_show_windows()) {
        if (_wgetenv(L"TAVRO_TEST_NEEDS_DISPLAY")) FAIL() << "no window can be made on the display given";
        GTEST_SKIP() << "no display to show a window on";
    }
    // Words no program of ours uses: the box can only have them from its caller.
    const gui::ButtonLabels labels{.ok = "닫기", .yes = "진행", .no = "그만"};
    struct Case { const char* title; const char* text; bool question; std::vector<std::wstring> buttons; };
    const Case cases[] = {
        {"실행 확인", "'스캔PC-3층-복합기-회의실 옆 (본관) 스캔 폴더' 주소록을 추가하시겠습니까?", true, {L"진행", L"그만"}},
        {"입력 확인", "접속 주소, 로그인 ID, 주소록 이름을 입력하세요.", false, {L"닫기"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Seen seen;
        std::wstring message = platform::to_wide(c.text);
        std::thread looker = answer_when_shown(platform::to_wide(c.title), message, seen);
        if (c.question)
            EXPECT_FALSE(gui::win32::ask_question(nullptr, c.title, c.text, labels)) << "Escape answers no";
        else
            gui::win32::show_message_box(nullptr, gui::MessageKind::Warning, c.title, c.text, labels);
        looker.join();
        ASSERT_TRUE(seen.found) << "no control shows the whole message";
        EXPECT_TRUE(seen.has_hangul) << "the message's font has no Hangul";
        EXPECT_LE(seen.needed.right, seen.control.right) << "the text is wider than its control";
        EXPECT_LE(seen.needed.bottom, seen.control.bottom) << "the text is taller than its control";
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

}  // namespace
