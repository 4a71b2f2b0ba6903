#include "window/form_values.h"

#include <algorithm>

void FormValues::add(const std::string& key, std::string_view value) {
    auto found = std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.key == key; });
    if (found == values.end()) {
        values.push_back({key, std::string(value), nullptr});
    } else {
        found->text = value;
        if (found->field) found->field->set_text(value);
    }
}

void FormValues::bind(const std::string& key, gui::Field& field) {
    Value& value = find(key);
    value.field = &field;
    field.set_text(value.text);
}

std::string FormValues::get(const std::string& key) const {
    const Value& value = find(key);
    return value.field ? value.field->text() : value.text;
}

void FormValues::set(const std::string& key, std::string_view text) {
    Value& value = find(key);
    value.text = text;
    if (value.field) value.field->set_text(text);
}

bool FormValues::contains(const std::string& key) const {
    return std::any_of(values.begin(), values.end(), [&](const Value& v) { return v.key == key; });
}

std::vector<std::string> FormValues::keys() const {
    std::vector<std::string> keys;
    for (const auto& value : values) keys.push_back(value.key);
    return keys;
}

FormValues::Value& FormValues::find(const std::string& key) {
    return const_cast<Value&>(static_cast<const FormValues&>(*this).find(key));
}

const FormValues::Value& FormValues::find(const std::string& key) const {
    auto found = std::find_if(values.begin(), values.end(), [&](const Value& v) { return v.key == key; });
    if (found == values.end()) throw std::out_of_range("form value \"" + key + "\" does not exist");
    return *found;
}
