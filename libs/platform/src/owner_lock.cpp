#include "platform/owner_lock.h"

namespace platform {

OwnerLock::OwnerLock(OwnerLock&& other) noexcept : file_(std::move(other.file_)), handle_(other.handle_) {
    other.handle_ = -1;
}

OwnerLock& OwnerLock::operator=(OwnerLock&& other) noexcept {
    if (this != &other) {
        release();
        file_ = std::move(other.file_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

OwnerLock::~OwnerLock() { release(); }

void OwnerLock::release() {
    if (handle_ == -1) return;
    close_handle(handle_);
    handle_ = -1;
}

}  // namespace platform
