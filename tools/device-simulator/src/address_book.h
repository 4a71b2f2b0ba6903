#pragma once
// The device's address book: entries kept in memory, in registration order, guarded by
// one mutex because the HTTP server serves every request on a thread of its own.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct AddressBookEntry {
    int id = 0;                       // registration number, never reused
    std::string name;
    std::string kind = "folder";      // "folder" (폴더 수신처), "email", "fax"
    std::string protocol = "FTP";     // for folders: "FTP" or "SMB"
    std::string port = "21";
    std::string server;
    std::string user;
    std::string password;
    std::string email;                // for "email" entries
    int images = 1;                   // icons shown in the entry's row
    bool checked = false;             // the row's checkbox is ticked when the list opens
    bool name_icon = false;           // the name cell shows the kind's icon before the name
};

nlohmann::json to_json(const AddressBookEntry& entry);
// Reads one seed entry; a missing field keeps its default. Throws on a wrong type.
AddressBookEntry entry_from_json(const nlohmann::json& json);

class AddressBook {
public:
    // Gives the entry the next registration number and returns it.
    int add(AddressBookEntry entry);
    std::optional<AddressBookEntry> find(int id) const;
    std::optional<AddressBookEntry> find_by_name(const std::string& name) const;
    // Replaces the stored entry with the same id; false when there is none.
    bool replace(const AddressBookEntry& entry);
    // Removes the entries with these ids; returns how many were removed.
    int remove(const std::vector<int>& ids);
    std::vector<AddressBookEntry> entries() const;
    // Replaces every entry; numbering starts again at 1.
    void reset(std::vector<AddressBookEntry> entries);

private:
    mutable std::mutex mutex;
    std::vector<AddressBookEntry> stored;
    int next_id = 1;
};
