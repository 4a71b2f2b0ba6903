// Modal dialogs of the GTK3 backend: GtkMessageDialog for messages and questions, with
// the caller's words on its buttons, and GtkFileChooserDialog for folders.
#include "gtk_backend.h"

#include <initializer_list>

#include "gui/message_box.h"

namespace gui::gtk {
namespace {

struct DialogButton {
    const char* text;
    int response;
};

// The last button is the default: Enter answers it (OK or yes); Escape closes the box,
// which counts as no.
int run_dialog(GtkWindow* owner, GtkMessageType type, std::initializer_list<DialogButton> buttons,
               std::string_view title, std::string_view text) {
    GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                               std::string(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(title).c_str());
    int default_response = GTK_RESPONSE_OK;
    for (const auto& button : buttons) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), button.text, button.response);
        default_response = button.response;
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
    if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), default_response))
        gtk_widget_grab_focus(button);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

}  // namespace

void show_message_box(GtkWindow* owner, MessageKind kind, std::string_view title, std::string_view text,
                      const ButtonLabels& labels) {
    GtkMessageType type = kind == MessageKind::Warning ? GTK_MESSAGE_WARNING
                          : kind == MessageKind::Error ? GTK_MESSAGE_ERROR
                                                       : GTK_MESSAGE_INFO;
    run_dialog(owner, type, {{labels.ok.c_str(), GTK_RESPONSE_OK}}, title, text);
}

bool ask_question(GtkWindow* owner, std::string_view title, std::string_view text, const ButtonLabels& labels) {
    return run_dialog(owner, GTK_MESSAGE_QUESTION,
                      {{labels.no.c_str(), GTK_RESPONSE_NO}, {labels.yes.c_str(), GTK_RESPONSE_YES}}, title,
                      text) == GTK_RESPONSE_YES;
}

std::optional<std::string> pick_folder(GtkWindow* owner, std::string_view title, std::string_view start_folder,
                                       const ButtonLabels& labels) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(std::string(title).c_str(), owner,
                                                    GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, labels.cancel.c_str(),
                                                    GTK_RESPONSE_CANCEL, labels.choose.c_str(), GTK_RESPONSE_ACCEPT,
                                                    nullptr);
    const std::string start(start_folder);
    if (!start.empty() && g_file_test(start.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        g_autofree gchar* folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (folder) chosen = folder;
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

}  // namespace gui::gtk

namespace gui {

// Without a display there is nobody to tell: nothing is shown.
void show_message(MessageKind kind, std::string_view title, std::string_view text, std::string_view ok_label) {
    if (!gtk_init_check(nullptr, nullptr)) return;
    gtk::show_message_box(nullptr, kind, title, text, ButtonLabels{.ok = std::string(ok_label)});
}

}  // namespace gui
