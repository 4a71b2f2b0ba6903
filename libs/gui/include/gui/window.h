#pragma once
// The program's main window: a top-level window with a grid as its content, its
// visibility, and the modal dialogs shown over it.

#include <optional>
#include <string>
#include <string_view>
#include <filesystem>

#include "gui/widgets.h"

namespace gui {

class Toolkit;

enum class MessageKind { Info, Warning, Error };

// The words on the buttons of the modal boxes and of the folder chooser. They are the
// program's, in its language: the toolkit has none of its own.
struct ButtonLabels {
    std::string ok;
    std::string yes;
    std::string no;
    // The folder chooser's, where the platform's chooser does not bring its own (GTK).
    std::string cancel;
    std::string choose;
};

class Window {
public:
    virtual ~Window() = default;

    virtual Toolkit& toolkit() = 0;
    virtual Grid& content() = 0;

    virtual void set_title(std::string_view title) = 0;
    virtual std::string title() const = 0;
    // Logical pixels (96 DPI); the user may resize the window afterwards.
    virtual void set_size(int width, int height) = 0;
    // False when the file cannot be read as an icon; the window then keeps its default.
    virtual bool set_icon(const std::filesystem::path& icon_file) = 0;

    // A new window is not on screen until show() is called.
    virtual void show() = 0;
    // Withdraws the window: it leaves the screen and the taskbar.
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    virtual void minimize() = 0;
    virtual bool minimized() const = 0;
    // Shows a hidden or minimized window in its normal state, raises it above the other
    // windows and gives it the keyboard focus.
    virtual void present() = 0;
    // Destroys the window; the toolkit's run() then returns.
    virtual void destroy() = 0;

    // The window manager's close request (the title bar's close button, Alt+F4) calls
    // this instead of destroying the window.
    virtual void on_close_request(Callback callback) = 0;

    // Modal boxes over this window. Enter answers OK or yes, Escape answers no.
    virtual void show_message(MessageKind kind, std::string_view title, std::string_view text) = 0;
    virtual bool ask_yes_no(std::string_view title, std::string_view text) = 0;
    // The chosen folder's path, or nothing when the user cancels. The chooser opens at
    // start_folder when that folder exists, else where the platform opens it.
    virtual std::optional<std::string> choose_folder(std::string_view title, std::string_view start_folder) = 0;
};

}  // namespace gui
