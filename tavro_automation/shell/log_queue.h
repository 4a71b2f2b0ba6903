#pragma once
// The log channel's queue: many writers on any thread, one reader on the GUI thread.
// Unbounded, so a writer never waits for the reader and never fails.

#include <deque>
#include <mutex>
#include <optional>
#include <string>

class LogQueue {
public:
    void push(std::string message) {
        std::lock_guard<std::mutex> hold(lock);
        messages.push_back(std::move(message));
    }

    // The oldest message, or nothing when the queue is empty.
    std::optional<std::string> pop() {
        std::lock_guard<std::mutex> hold(lock);
        if (messages.empty()) return std::nullopt;
        std::string oldest = std::move(messages.front());
        messages.pop_front();
        return oldest;
    }

    bool empty() const {
        std::lock_guard<std::mutex> hold(lock);
        return messages.empty();
    }

private:
    mutable std::mutex lock;
    std::deque<std::string> messages;
};
