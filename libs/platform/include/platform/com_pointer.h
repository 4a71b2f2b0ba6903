#pragma once
// One owner per COM pointer (Windows): released when it goes out of scope. Needs only
// the interface's Release, so this header includes no system header.

namespace platform {

template <class T>
class ComPointer {
public:
    ComPointer() = default;
    ComPointer(const ComPointer&) = delete;
    ComPointer& operator=(const ComPointer&) = delete;
    ~ComPointer() {
        if (pointer) pointer->Release();
    }
    T** out() { return &pointer; }
    T* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

private:
    T* pointer = nullptr;
};

}  // namespace platform
