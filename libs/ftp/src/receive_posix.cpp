// Uploads on Linux: binary data goes from the socket into a pipe and from the pipe
// into the file with splice(), so the bytes never cross into user space.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/system_error.h"
#include "transfer.h"

namespace ftp {
namespace {

using asio::ip::tcp;

constexpr int PIPE_CAPACITY = 1024 * 1024;
// Bytes moved for one connection before the loop turns to the others again.
constexpr std::size_t FAIR_SHARE = 8 * 1024 * 1024;

class Pipe {
public:
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
        else capacity = grow();
    }
    ~Pipe() {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool valid() const { return fds[0] >= 0; }
    int read_end() const { return fds[0]; }
    int write_end() const { return fds[1]; }
    std::size_t size() const { return capacity; }

private:
    // A larger pipe means fewer system calls; the default 64 KiB still works.
    std::size_t grow() {
        int got = ::fcntl(fds[1], F_SETPIPE_SZ, PIPE_CAPACITY);
        if (got > 0) return static_cast<std::size_t>(got);
        got = ::fcntl(fds[1], F_GETPIPE_SZ);
        return got > 0 ? static_cast<std::size_t>(got) : 65536;
    }
    int fds[2] = {-1, -1};
    std::size_t capacity = 65536;
};

class SpliceReceive : public TransferBase, public std::enable_shared_from_this<SpliceReceive> {
public:
    SpliceReceive(tcp::socket s, File f, TransferPace pace, TransferDone d)
        : TransferBase(std::move(s), pace, std::move(d)), file(std::move(f)) {}

    void start() override {
        if (!pipe.valid()) {
            finish(TransferEnd::LOCAL_ERROR,
                   "no pipe for the upload: " + platform::system_error_text({errno, std::system_category()}));
            return;
        }
        std::error_code ec;
        socket.native_non_blocking(true, ec);
        if (ec) {
            finish(TransferEnd::BROKEN, platform::system_error_text(ec));
            return;
        }
        pace_from_now(shared_from_this());
        progress(shared_from_this());
        wait();
    }

private:
    void release() override { file.close(); }

    void wait() {
        socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](std::error_code ec) {
            if (self->finished) return;
            if (ec) {
                self->finish(TransferEnd::BROKEN, platform::system_error_text(ec));
                return;
            }
            self->pump();
        });
    }

    void pump() {
        const int in = socket.native_handle();
        std::size_t share = 0;
        while (share < FAIR_SHARE) {
            ssize_t n = ::splice(in, nullptr, pipe.write_end(), nullptr, pipe.size(),
                                 SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (n > 0) {
                if (!drain(static_cast<std::size_t>(n))) return;
                share += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) {
                finish(TransferEnd::COMPLETE, {});
                return;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            finish(TransferEnd::BROKEN, platform::system_error_text(std::error_code(errno, std::system_category())));
            return;
        }
        if (share > 0) progress(shared_from_this());
        wait();
    }

    // Everything in the pipe goes to the file before more is taken from the socket.
    bool drain(std::size_t n) {
        while (n > 0) {
            ssize_t m = copy_through_user_space
                            ? copy_from_pipe(n)
                            : ::splice(pipe.read_end(), nullptr, static_cast<int>(file.native()), nullptr, n,
                                       SPLICE_F_MOVE);
            if (m > 0) {
                n -= static_cast<std::size_t>(m);
                moved += static_cast<std::uint64_t>(m);
                continue;
            }
            if (m < 0 && errno == EINTR) continue;
            // A file system that cannot take spliced pages still takes plain writes.
            if (m < 0 && (errno == EINVAL || errno == ENOSYS) && !copy_through_user_space) {
                copy_through_user_space = true;
                continue;
            }
            int e = m == 0 ? EIO : errno;
            finish(TransferEnd::LOCAL_ERROR, platform::system_error_text(std::error_code(e, std::system_category())));
            return false;
        }
        return true;
    }

    ssize_t copy_from_pipe(std::size_t n) {
        if (buffer.empty()) buffer.resize(TRANSFER_BUFFER);
        ssize_t got = ::read(pipe.read_end(), buffer.data(), std::min(n, buffer.size()));
        if (got <= 0) return got;
        try {
            file.write_all(buffer.data(), static_cast<std::size_t>(got));
        } catch (const std::system_error& e) {
            errno = e.code().value();
            return -1;
        }
        return got;
    }

    bool copy_through_user_space = false;
    std::vector<char> buffer;
    File file;
    Pipe pipe;
};

}  // namespace

std::shared_ptr<Transfer> make_receive(tcp::socket socket, File file, TransferPace pace, TransferDone done) {
    return std::make_shared<SpliceReceive>(std::move(socket), std::move(file), pace, std::move(done));
}

}  // namespace ftp
