#pragma once
// The next number to try for "name (n).ext" per folder and name, for one server: the
// numbers of the names used most recently, the oldest forgotten first. A forgotten one
// costs a short search (move_to_free_name), never a pass over the folder.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace ftp {

class NameNumbers {
public:
    explicit NameNumbers(std::size_t capacity = 4096) : capacity(capacity) {}

    // 0 when not remembered.
    unsigned next(const std::string& key) {
        auto found = index.find(key);
        if (found == index.end()) return 0;
        order.splice(order.begin(), order, found->second);
        return found->second->second;
    }

    void remember(const std::string& key, unsigned number) {
        if (auto found = index.find(key); found != index.end()) {
            found->second->second = number;
            order.splice(order.begin(), order, found->second);
            return;
        }
        order.emplace_front(key, number);
        index.emplace(key, order.begin());
        if (order.size() > capacity) {
            index.erase(order.back().first);
            order.pop_back();
        }
    }

private:
    std::size_t capacity;
    std::list<std::pair<std::string, unsigned>> order;  // the most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, unsigned>>::iterator> index;
};

}  // namespace ftp
