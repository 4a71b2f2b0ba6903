#include "address_book.h"

#include <algorithm>

nlohmann::json to_json(const AddressBookEntry& entry) {
    return {{"id", entry.id},         {"name", entry.name},         {"kind", entry.kind},
            {"protocol", entry.protocol}, {"port", entry.port},     {"server", entry.server},
            {"user", entry.user},     {"password", entry.password}, {"email", entry.email},
            {"images", entry.images}, {"checked", entry.checked}, {"name_icon", entry.name_icon}};
}

AddressBookEntry entry_from_json(const nlohmann::json& json) {
    AddressBookEntry entry;
    entry.name = json.at("name").get<std::string>();
    entry.kind = json.value("kind", entry.kind);
    entry.protocol = json.value("protocol", entry.protocol);
    entry.port = json.value("port", entry.port);
    entry.server = json.value("server", entry.server);
    entry.user = json.value("user", entry.user);
    entry.password = json.value("password", entry.password);
    entry.email = json.value("email", entry.email);
    entry.images = std::clamp(json.value("images", entry.images), 0, 8);
    entry.checked = json.value("checked", entry.checked);
    entry.name_icon = json.value("name_icon", entry.name_icon);
    return entry;
}

int AddressBook::add(AddressBookEntry entry) {
    std::lock_guard lock(mutex);
    entry.id = next_id++;
    stored.push_back(std::move(entry));
    return stored.back().id;
}

std::optional<AddressBookEntry> AddressBook::find(int id) const {
    std::lock_guard lock(mutex);
    for (const auto& entry : stored)
        if (entry.id == id) return entry;
    return std::nullopt;
}

std::optional<AddressBookEntry> AddressBook::find_by_name(const std::string& name) const {
    std::lock_guard lock(mutex);
    for (const auto& entry : stored)
        if (entry.name == name) return entry;
    return std::nullopt;
}

bool AddressBook::replace(const AddressBookEntry& entry) {
    std::lock_guard lock(mutex);
    for (auto& stored_entry : stored) {
        if (stored_entry.id == entry.id) {
            stored_entry = entry;
            return true;
        }
    }
    return false;
}

int AddressBook::remove(const std::vector<int>& ids) {
    std::lock_guard lock(mutex);
    const auto before = stored.size();
    std::erase_if(stored, [&](const AddressBookEntry& entry) {
        return std::find(ids.begin(), ids.end(), entry.id) != ids.end();
    });
    return static_cast<int>(before - stored.size());
}

std::vector<AddressBookEntry> AddressBook::entries() const {
    std::lock_guard lock(mutex);
    return stored;
}

void AddressBook::reset(std::vector<AddressBookEntry> entries) {
    std::lock_guard lock(mutex);
    stored.clear();
    next_id = 1;
    for (auto& entry : entries) {
        entry.id = next_id++;
        stored.push_back(std::move(entry));
    }
}
