#pragma once
// The form's values by key (url, entry_name, ftp_server, ftp_port, operation,
// ftp_folder), in the order they were added. A value is either bound to a field, and
// then always the field's current text, or a plain text of its own (url, operation).

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/widgets.h"

class FormValues {
public:
    // Adds a key with its start value; a key that exists keeps its place and takes the value.
    void add(const std::string& key, std::string_view value);
    // From now on the key's value is the field's text; the field takes the current value.
    void bind(const std::string& key, gui::Field& field);

    // Throws std::out_of_range naming the key when it was never added.
    std::string get(const std::string& key) const;
    void set(const std::string& key, std::string_view value);

    bool contains(const std::string& key) const;
    std::vector<std::string> keys() const;

private:
    struct Value {
        std::string key;
        std::string text;
        gui::Field* field = nullptr;
    };
    Value& find(const std::string& key);
    const Value& find(const std::string& key) const;
    std::vector<Value> values;
};
