#pragma once
// The device's web administration pages, as HTML. The routes of device_server.cpp
// decide which page a request gets; these only render.

#include <string>
#include <vector>

#include "address_book.h"
#include "device_options.h"

// The values of an entry between the pages of the modify wizard.
struct FolderDraft {
    int id = 0;
    std::string port;
    std::string server;
    std::string user;
};

// The work frame opens work_page (the start page, or the address book after a save that
// the top-level page answered).
std::string frameset_page(const std::string& work_page = "/admin/");
std::string header_page(bool logged_in, const DeviceOptions& options);
std::string login_page(const std::string& message, const DeviceOptions& options);
// message: shown to one who is not logged in (a refused login).
std::string work_home_page(bool logged_in, const std::string& message, const DeviceOptions& options);
std::string device_menu_page(const DeviceOptions& options);
// message: a refusal shown with the list, as DeviceOptions::refusal_shown says.
std::string address_book_page(const std::vector<AddressBookEntry>& entries, const DeviceOptions& options,
                              const std::string& message = "");
std::string entry_detail_page(const AddressBookEntry& entry, const DeviceOptions& options);
std::string add_wizard_page(const DeviceOptions& options);
std::string modify_kind_page(const AddressBookEntry& entry, const DeviceOptions& options);
std::string modify_folder_page(const AddressBookEntry& entry, const DeviceOptions& options);
// The last page of the modify wizard; on the top-level page when on_top_level.
std::string modify_confirm_page(const AddressBookEntry& entry, const FolderDraft& draft,
                                bool on_top_level, const DeviceOptions& options);
std::string message_page(const std::string& title, const std::string& text, const std::string& back_link,
                         const std::string& back_text, const DeviceOptions& options);

// The small icons of the address book's rows.
std::string kind_icon_svg();
std::string detail_icon_svg();
