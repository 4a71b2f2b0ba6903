#include "transfer.h"

#include "platform/system_error.h"

namespace ftp {

using asio::ip::tcp;

namespace {
// How often a running transfer asks whether it may go on: a system call each time.
constexpr std::uint64_t ASK_EVERY_BYTES = 4 * 1024 * 1024;
constexpr auto ASK_EVERY = std::chrono::milliseconds(250);
}  // namespace

TransferBase::TransferBase(tcp::socket s, TransferPace p, TransferDone on_done)
    : socket(std::move(s)), stall_timer(socket.get_executor()), pace_timer(socket.get_executor()), pace(p),
      recent(p.recent_window, std::chrono::steady_clock::now()), done(std::move(on_done)) {}

void TransferBase::pace_from_now(std::shared_ptr<TransferBase> self) {
    if (pace.window.count() <= 0 || pace.min_bytes == 0) return;
    moved_before_window = moved;
    pace_timer.expires_after(pace.window);
    pace_timer.async_wait([self = std::move(self)](std::error_code ec) {
        if (ec || self->finished) return;
        // A trickle that keeps the stall clock going still gives up its slot.
        if (self->moved - self->moved_before_window < self->pace.min_bytes) {
            self->finish(TransferEnd::TIMED_OUT, "too few bytes moved for too long");
            return;
        }
        self->pace_from_now(self);
    });
}

void TransferBase::progress(std::shared_ptr<TransferBase> self) {
    const auto now = std::chrono::steady_clock::now();
    recent.add(moved - counted_recently, now);
    counted_recently = moved;
    if (pace.may_go_on && (moved - asked_at_bytes >= ASK_EVERY_BYTES || now - asked_at_time >= ASK_EVERY)) {
        asked_at_bytes = moved;
        asked_at_time = now;
        if (!pace.may_go_on(moved)) {
            finish(TransferEnd::NO_ROOM, "no room for more");
            return;
        }
    }
    stall_timer.expires_after(pace.stall);
    stall_timer.async_wait([self = std::move(self)](std::error_code ec) {
        if (!ec) self->finish(TransferEnd::TIMED_OUT, "no data moved for too long");
    });
}

void TransferBase::finish(TransferEnd end, const std::string& detail) {
    if (finished) return;
    finished = true;
    stall_timer.cancel();
    pace_timer.cancel();
    std::error_code ignored;
    if (end == TransferEnd::COMPLETE) socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    release();
    TransferDone call = std::move(done);
    done = nullptr;
    if (call) call(end, moved, detail);
}

namespace {

class SendTransfer : public TransferBase, public std::enable_shared_from_this<SendTransfer> {
public:
    SendTransfer(tcp::socket s, Source src, bool crlf, TransferPace pace, TransferDone d)
        : TransferBase(std::move(s), pace, std::move(d)), source(std::move(src)), lf_to_crlf(crlf),
          buffer(TRANSFER_BUFFER) {}

    void start() override {
        pace_from_now(shared_from_this());
        progress(shared_from_this());
        send_next();
    }

private:
    void send_next() {
        std::size_t n = 0;
        try {
            n = fill();
        } catch (const std::system_error& e) {
            finish(TransferEnd::LOCAL_ERROR, platform::system_error_text(e.code()));
            return;
        }
        if (n == 0) {
            finish(TransferEnd::COMPLETE, {});
            return;
        }
        if (n == SOURCE_NOT_YET) {
            asio::post(socket.get_executor(), [self = shared_from_this()] {
                if (!self->finished) self->send_next();
            });
            return;
        }
        asio::async_write(socket, asio::buffer(out.empty() ? buffer.data() : out.data(), n),
                          [self = shared_from_this()](std::error_code ec, std::size_t written) {
                              if (self->finished) return;
                              if (ec) {
                                  self->finish(TransferEnd::BROKEN, platform::system_error_text(ec));
                                  return;
                              }
                              self->moved += written;
                              self->progress(self);
                              self->send_next();
                          });
    }

    std::size_t fill() {
        std::size_t n = source(buffer.data(), lf_to_crlf ? buffer.size() / 2 : buffer.size());
        if (!lf_to_crlf || n == 0 || n == SOURCE_NOT_YET) return n;
        out.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n' && !last_was_cr) out += '\r';
            last_was_cr = buffer[i] == '\r';
            out += buffer[i];
        }
        return out.size();
    }

    Source source;
    bool lf_to_crlf;
    bool last_was_cr = false;
    std::vector<char> buffer;
    std::string out;
};

class BufferedReceive : public TransferBase, public std::enable_shared_from_this<BufferedReceive> {
public:
    BufferedReceive(tcp::socket s, File f, TransferPace pace, TransferDone d)
        : TransferBase(std::move(s), pace, std::move(d)), file(std::move(f)), buffer(TRANSFER_BUFFER) {}

    void start() override {
        pace_from_now(shared_from_this());
        progress(shared_from_this());
        read_next();
    }

private:
    void release() override { file.close(); }

    void read_next() {
        socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](std::error_code ec, std::size_t n) {
            if (self->finished) return;
            try {
                if (n > 0) self->store(n);
                if (ec == asio::error::eof) {
                    self->finish(TransferEnd::COMPLETE, {});
                    return;
                }
            } catch (const std::system_error& e) {
                self->finish(TransferEnd::LOCAL_ERROR, platform::system_error_text(e.code()));
                return;
            }
            if (ec) {
                self->finish(TransferEnd::BROKEN, platform::system_error_text(ec));
                return;
            }
            self->progress(self);
            self->read_next();
        });
    }

    void store(std::size_t n) {
        moved += n;
        file.write_all(buffer.data(), n);
    }

    File file;
    std::vector<char> buffer;
};

}  // namespace

std::shared_ptr<Transfer> make_send(tcp::socket socket, Source source, bool lf_to_crlf, TransferPace pace,
                                    TransferDone done) {
    return std::make_shared<SendTransfer>(std::move(socket), std::move(source), lf_to_crlf, pace, std::move(done));
}

std::shared_ptr<Transfer> make_buffered_receive(tcp::socket socket, File file, TransferPace pace, TransferDone done) {
    return std::make_shared<BufferedReceive>(std::move(socket), std::move(file), pace, std::move(done));
}

}  // namespace ftp
