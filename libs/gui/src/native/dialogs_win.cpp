// Modal dialogs of the Win32 backend: task dialogs for messages and questions (Enter
// answers the default button, Escape closes and counts as no), the modern folder chooser.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <system_error>

#include "platform/text.h"

namespace gui::win32 {
namespace {

// One owner per COM pointer: released when it goes out of scope.
template <class T>
class ComPointer {
public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer) pointer->Release();
    }
    T** out() { return &pointer; }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

private:
    T* pointer = nullptr;
};

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Task dialogs exist only in version 6 of the common controls (the manifest asks for
// it); without them the classic message box serves.
TaskDialogIndirectFunction task_dialog() {
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (!controls) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

// Escape (and the title bar's close button) answer the box: no for a question, OK
// otherwise. Windows does this for TDF_ALLOW_DIALOG_CANCELLATION already; where a task
// dialog ignores it (Wine), the dialog's IDCANCEL becomes a click of that button.
LRESULT CALLBACK escape_answers(HWND dialog, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR answer) {
    if (message == WM_COMMAND && LOWORD(w) == IDCANCEL) {
        SendMessageW(dialog, TDM_CLICK_BUTTON, static_cast<WPARAM>(answer), 0);
        return 0;
    }
    if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, &escape_answers, id);
    return DefSubclassProc(dialog, message, w, l);
}

struct BoxState {
    int escape_answer;
    HFONT korean_font = nullptr;  // made only when the dialog's own font has no Hangul
    ~BoxState() {
        if (korean_font) DeleteObject(korean_font);
    }
};

BOOL CALLBACK set_font(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    return TRUE;
}

HRESULT CALLBACK box_events(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    auto* state = reinterpret_cast<BoxState*>(data);
    if (notification != TDN_CREATED) return S_OK;
    SetWindowSubclass(dialog, &escape_answers, 1, static_cast<DWORD_PTR>(state->escape_answer));
    // Windows links its dialog font to a Korean one; where nothing does (Wine without
    // font links), the box would show empty squares instead of its text.
    auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    if (font && !has_hangul(font)) {
        state->korean_font = make_form_font(GetDpiForWindow(dialog));
        EnumChildWindows(dialog, &set_font, reinterpret_cast<LPARAM>(state->korean_font));
        InvalidateRect(dialog, nullptr, TRUE);
    }
    return S_OK;
}

int run_box(HWND owner, PCWSTR icon, UINT classic_icon, bool question, std::string_view title,
            std::string_view text) {
    std::wstring wide_title = platform::to_wide(title);
    std::wstring wide_text = platform::to_wide(text);
    if (auto function = task_dialog()) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = owner;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
        config.dwCommonButtons = question ? (TDCBF_YES_BUTTON | TDCBF_NO_BUTTON) : TDCBF_OK_BUTTON;
        config.pszWindowTitle = wide_title.c_str();
        config.pszMainIcon = icon;
        config.pszContent = wide_text.c_str();
        config.nDefaultButton = question ? IDYES : IDOK;
        BoxState state{question ? IDNO : IDOK};
        config.pfCallback = &box_events;
        config.lpCallbackData = reinterpret_cast<LONG_PTR>(&state);
        int pressed = 0;
        if (SUCCEEDED(function(&config, &pressed, nullptr, nullptr))) return pressed;
    }
    UINT buttons = question ? MB_YESNO : MB_OK;
    return MessageBoxW(owner, wide_text.c_str(), wide_title.c_str(), buttons | classic_icon | MB_SETFOREGROUND);
}

}  // namespace

void show_message_box(HWND owner, MessageKind kind, std::string_view title, std::string_view text) {
    switch (kind) {
    case MessageKind::Info: run_box(owner, TD_INFORMATION_ICON, MB_ICONINFORMATION, false, title, text); break;
    case MessageKind::Warning: run_box(owner, TD_WARNING_ICON, MB_ICONWARNING, false, title, text); break;
    case MessageKind::Error: run_box(owner, TD_ERROR_ICON, MB_ICONERROR, false, title, text); break;
    }
}

bool ask_question(HWND owner, std::string_view title, std::string_view text) {
    // Task dialogs have no question icon; the classic box's fallback shows one.
    return run_box(owner, nullptr, MB_ICONQUESTION, true, title, text) == IDYES;
}

// IFileOpenDialog with FOS_PICKFOLDERS, opened at start_folder when it exists; nothing
// when the user cancels or the dialog cannot be made.
std::optional<std::string> pick_folder(HWND owner, std::string_view title, std::string_view start_folder) {
    ComPointer<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.out()))))
        return std::nullopt;
    std::optional<std::string> chosen;
    FILEOPENDIALOGOPTIONS flags = 0;
    dialog->GetOptions(&flags);
    dialog->SetOptions(flags | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    std::wstring wide_title = platform::to_wide(title);
    dialog->SetTitle(wide_title.c_str());
    std::error_code ignored;
    const std::wstring wide_start = platform::to_wide(start_folder);
    if (!wide_start.empty() && std::filesystem::is_directory(std::filesystem::path(wide_start), ignored)) {
        ComPointer<IShellItem> start;
        if (SUCCEEDED(SHCreateItemFromParsingName(wide_start.c_str(), nullptr, IID_IShellItem,
                                                  reinterpret_cast<void**>(start.out()))))
            dialog->SetFolder(start.operator->());
    }
    if (SUCCEEDED(dialog->Show(owner))) {
        ComPointer<IShellItem> item;
        PWSTR path = nullptr;
        if (SUCCEEDED(dialog->GetResult(item.out())) && SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = platform::to_utf8(path);
            CoTaskMemFree(path);
        }
    }
    return chosen;
}

}  // namespace gui::win32
