#pragma once
// One owner for every system handle: a descriptor, a Windows handle, a find handle, a
// socket. It closes what it holds exactly once, moves but never copies (a copy would
// close twice), and needs only its traits, so this header includes no system header:
//   struct Traits { using Value = ...; static Value invalid() noexcept;
//                   static bool valid(Value) noexcept; static void close(Value) noexcept; };
// The traits of each system's kinds are in unique_fd_posix.h and unique_handle_win.h.

#include <utility>

namespace platform {

template <class Traits>
class UniqueHandle {
public:
    using Value = typename Traits::Value;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Value value) noexcept : value_(value) {}
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::valid(value_); }

    // Gives the value up without closing it.
    Value release() noexcept { return std::exchange(value_, Traits::invalid()); }

    // Closes what is held (if anything) and holds value instead.
    void reset(Value value = Traits::invalid()) noexcept {
        const Value old = std::exchange(value_, value);
        if (Traits::valid(old)) Traits::close(old);
    }

private:
    Value value_ = Traits::invalid();
};

}  // namespace platform
