// Modal dialogs of the Win32 backend: messages and questions in the backend's own box
// (message_dialog_win.cpp; Enter answers the default button, Escape counts as no), and
// the modern folder chooser.
#include "win32_backend.h"  // <windows.h> before every other Windows header

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <system_error>

#include "gui/message_box.h"
#include "platform/com_pointer.h"
#include "platform/text.h"

namespace gui::win32 {

using platform::ComPointer;

void show_message_box(HWND owner, MessageKind kind, std::string_view title, std::string_view text,
                      const ButtonLabels& labels) {
    switch (kind) {
    case MessageKind::Info:
        MessageBeep(MB_ICONINFORMATION);
        run_message_dialog(owner, IDI_INFORMATION, false, title, text, labels);
        break;
    case MessageKind::Warning:
        MessageBeep(MB_ICONWARNING);
        run_message_dialog(owner, IDI_WARNING, false, title, text, labels);
        break;
    case MessageKind::Error:
        MessageBeep(MB_ICONERROR);
        run_message_dialog(owner, IDI_ERROR, false, title, text, labels);
        break;
    }
}

}  // namespace gui::win32

namespace gui {

void show_message(MessageKind kind, std::string_view title, std::string_view text, std::string_view ok_label) {
    win32::show_message_box(nullptr, kind, title, text, ButtonLabels{.ok = std::string(ok_label)});
}

}  // namespace gui

namespace gui::win32 {

bool ask_question(HWND owner, std::string_view title, std::string_view text, const ButtonLabels& labels) {
    return run_message_dialog(owner, IDI_QUESTION, true, title, text, labels) == IDYES;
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
