#pragma once
// The one rule of a changing menu, shared by every backend: an item is known by its
// text, so one of the same text gives way to a new one.

#include <algorithm>
#include <string>
#include <vector>

#include "tray/tray_icon.h"

namespace tray {

inline void take_menu_item(std::vector<MenuItem>& menu, const std::string& text) {
    menu.erase(std::remove_if(menu.begin(), menu.end(), [&](const MenuItem& item) { return item.text == text; }),
               menu.end());
}

inline void put_menu_item(std::vector<MenuItem>& menu, std::size_t position, MenuItem item) {
    take_menu_item(menu, item.text);
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(std::min(position, menu.size())), std::move(item));
}

}  // namespace tray
