#pragma once
// One transfer over a connected data socket: sending a file or a listing, or
// receiving into a file. Each ends exactly once, through its Done callback.

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file.h"
#include "recent_bytes.h"

namespace ftp {

// Reads and writes go through buffers of this size: large, so that few passes of the
// event loop move a file, and fixed, so that memory does not grow with the file.
constexpr std::size_t TRANSFER_BUFFER = 256 * 1024;

enum class TransferEnd {
    COMPLETE,     // all sent, or the client closed after sending
    BROKEN,       // the data connection failed
    TIMED_OUT,    // nothing moved for the stall time
    ABORTED,      // abort() (ABOR, or the session closing)
    LOCAL_ERROR,  // reading or writing the file failed (a full disk, for one)
    NO_ROOM,      // may_go_on said no (the disk floor, a daily allowance)
};

using TransferDone = std::function<void(TransferEnd end, std::uint64_t bytes, const std::string& detail)>;

// When a transfer counts as stalled (TIMED_OUT): no byte for `stall`, or fewer than
// `min_bytes` in one `window` (counted from its start, window after window; a zero
// window checks nothing).
struct TransferPace {
    std::chrono::milliseconds stall{0};
    std::uint64_t min_bytes = 0;
    std::chrono::milliseconds window{0};
    // The window of recent_bytes().
    std::chrono::milliseconds recent_window{std::chrono::seconds(10)};
    // Asked now and then while bytes move (every few MiB or fraction of a second) with the
    // bytes moved so far; false ends the transfer (NO_ROOM). Empty: always yes.
    std::function<bool(std::uint64_t moved)> may_go_on;
};

class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void start() = 0;
    // Ends the transfer now; Done is called before abort() returns.
    virtual void abort() = 0;
    virtual std::uint64_t bytes() const = 0;
    // Bytes moved within the pace's recent window; empty while the transfer is younger.
    virtual std::optional<std::uint64_t> recent_bytes() const = 0;
    // Ends the transfer now as a stalled one ends (TIMED_OUT, `why` as its detail).
    virtual void time_out(const std::string& why) = 0;
};

// Fills the buffer; 0 at the end. A source that has nothing yet but is not at its end
// returns SOURCE_NOT_YET and is asked again on a later pass of the event loop, so that
// other connections are served meanwhile. Throws std::system_error when reading fails.
using Source = std::function<std::size_t(char* data, std::size_t size)>;
constexpr std::size_t SOURCE_NOT_YET = static_cast<std::size_t>(-1);

// Sends what the source gives, then closes the connection.
std::shared_ptr<Transfer> make_send(asio::ip::tcp::socket socket, Source source, bool lf_to_crlf, TransferPace pace,
                                    TransferDone done);

// Receives until the client closes, writing into the file byte for byte, in ASCII mode
// too: a scanner that never sends TYPE I must not have the CR LF pairs inside its PDF
// rewritten. On Linux the data moves from socket to file inside the kernel (splice).
std::shared_ptr<Transfer> make_receive(asio::ip::tcp::socket socket, File file, TransferPace pace, TransferDone done);

// The portable receiver behind make_receive: read into a buffer, write it out.
std::shared_ptr<Transfer> make_buffered_receive(asio::ip::tcp::socket socket, File file, TransferPace pace,
                                                TransferDone done);

// Common ending of every transfer: the stall timer and the one call of Done.
class TransferBase : public Transfer {
public:
    TransferBase(asio::ip::tcp::socket socket, TransferPace pace, TransferDone done);
    void abort() override { finish(TransferEnd::ABORTED, {}); }
    std::uint64_t bytes() const override { return moved; }
    std::optional<std::uint64_t> recent_bytes() const override {
        return recent.within_window(std::chrono::steady_clock::now());
    }
    void time_out(const std::string& why) override { finish(TransferEnd::TIMED_OUT, why); }

protected:
    // Starts the clock of the minimum pace; call once, at the start.
    void pace_from_now(std::shared_ptr<TransferBase> self);
    // Restarts the stall clock; call when bytes move.
    void progress(std::shared_ptr<TransferBase> self);
    void finish(TransferEnd end, const std::string& detail);
    virtual void release() {}  // closes the file before Done runs

    asio::ip::tcp::socket socket;
    asio::steady_timer stall_timer;
    asio::steady_timer pace_timer;
    TransferPace pace;
    std::uint64_t moved = 0;
    std::uint64_t moved_before_window = 0;
    RecentBytes recent;
    std::uint64_t counted_recently = 0;  // of `moved`, what `recent` has seen
    std::uint64_t asked_at_bytes = 0;    // of `moved`, when may_go_on was last asked
    std::chrono::steady_clock::time_point asked_at_time = std::chrono::steady_clock::now();
    bool finished = false;

private:
    TransferDone done;
};

}  // namespace ftp
