#pragma once
// The lowest layer: whole DevTools messages (JSON text) to and from the browser.

#include <optional>
#include <string>

namespace browser::detail {

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one message. Throws std::runtime_error when the other side has gone.
    virtual void send(const std::string& message) = 0;
    // Blocks until the next whole message; empty once the other side has closed.
    virtual std::optional<std::string> receive() = 0;
    // Tells the other side that no more messages come (the browser exits on it).
    virtual void close_sending() = 0;
};

// Splits a byte stream into NUL-terminated messages; shared by the pipe twins.
class MessageSplitter {
public:
    void append(const char* data, std::size_t size) { buffer_.append(data, size); }
    std::optional<std::string> next() {
        auto end = buffer_.find('\0', scanned_);
        if (end == std::string::npos) {
            scanned_ = buffer_.size();
            return std::nullopt;
        }
        std::string message = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        scanned_ = 0;
        return message;
    }

private:
    std::string buffer_;
    std::size_t scanned_ = 0;
};

}  // namespace browser::detail
