// The scan receiver: one anonymous user who may change directory, list and store in the
// receive folder, served by one loop on a detached thread of its own.
#include "receiver/embedded_ftp.h"

#include <asio.hpp>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "ftp/abandoned_uploads.h"
#include "ftp/local_folder.h"
#include "ftp/port_probe.h"
#include "ftp/server.h"
#include "platform/call_fence.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "receiver/known_printers.h"
#include "receiver/port_number.h"
#include "receiver/receiver_failure.h"
#include "receiver/upload_log.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* LOG_STARTED = "FTP 서버 시작: ";
constexpr const char* LOG_FOLDER = "수신 폴더: ";
constexpr const char* LOG_START_FAILED = "FTP 서버 시작 실패: ";
constexpr const char* LOG_SERVE_FAILED = "FTP 서버 오류: ";

constexpr auto POLL_TIME = std::chrono::milliseconds(500);

// A failed step of the start, with what the user is to be told about it.
class StartFailure : public std::runtime_error {
public:
    explicit StartFailure(ReceiverFailure failure_in)
        : std::runtime_error(failure_in.detail), failure(std::move(failure_in)) {}
    ReceiverFailure failure;
};

// Made and removed again at the start, to learn whether the folder takes new files
// before a device finds out; hidden, so that no listing ever shows it.
constexpr const char* WRITE_CHECK_FILE = ".tavro-write-check";

// The facility's standard handler with nothing added or changed; every start makes its own.
class EmbeddedScanHandler : public ftp::ControlHandler {
public:
    using ControlHandler::ControlHandler;
};

std::uint16_t parse_port(std::string_view text) {
    std::optional<std::uint16_t> port = port_number(text);
    if (!port)
        throw StartFailure({ReceiverFailureKind::port_invalid, std::string(text), "", "not a port number from 1 to 65535"});
    return *port;
}

// Absolute and normalised; empty text names the current folder itself.
fs::path absolute_folder(std::string_view text) {
    fs::path given = platform::utf8_to_path(text);
    fs::path folder = (given.empty() ? fs::current_path() : fs::absolute(given)).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

void create_folder(const fs::path& folder) {
    std::error_code ec = ftp::create_folders(folder);
    if (ec || !ftp::is_folder(folder)) {
        std::string why = ec ? platform::system_error_text(ec) : "a file of that name is in the way";
        throw StartFailure({ReceiverFailureKind::folder_unusable, "", platform::path_to_utf8(folder), why});
    }
}

void check_folder_takes_files(const fs::path& folder) {
    if (!ftp::folder_takes_files(folder, WRITE_CHECK_FILE))
        throw StartFailure({ReceiverFailureKind::folder_unwritable, "", platform::path_to_utf8(folder),
                            "cannot create a file in it"});
}

// Ports to advise instead of one that cannot be had, in the order a user would try them.
constexpr std::uint16_t FIRST_ADVISED_PORT = 2121;
constexpr int ADVISED_PORTS_TRIED = 20;

// A port that is free at this moment: one near the usual FTP alternative, else one the
// system picks; empty when none can be had at all.
std::string port_to_advise(std::string_view listen_address, std::uint16_t taken) {
    for (int i = 0; i < ADVISED_PORTS_TRIED; ++i) {
        const auto candidate = static_cast<std::uint16_t>(FIRST_ADVISED_PORT + i);
        if (candidate != taken && ftp::can_listen(listen_address, candidate)) return std::to_string(candidate);
    }
    try {
        asio::io_context io;
        asio::ip::tcp::acceptor any(io, {asio::ip::make_address(std::string(listen_address)), 0});
        return std::to_string(any.local_endpoint().port());
    } catch (const std::exception&) {
        return std::to_string(FIRST_ADVISED_PORT);
    }
}

// The receive folder, absolute, created and known to take new files.
fs::path prepare_folder(std::string_view text) {
    fs::path folder = absolute_folder(text);
    create_folder(folder);
    check_folder_takes_files(folder);
    return folder;
}

// The user's text for a listening socket that could not be had.
ReceiverFailure listen_failure(const ftp::ListenError& error, std::uint16_t port, std::string_view listen_address) {
    ReceiverFailureKind kind = ReceiverFailureKind::other;
    if (error.failure() == ftp::ListenFailure::port_in_use) kind = ReceiverFailureKind::port_in_use;
    if (error.failure() == ftp::ListenFailure::access_denied) kind = ReceiverFailureKind::port_refused;
    ReceiverFailure failure{kind, std::to_string(port), "", error.what()};
    if (kind != ReceiverFailureKind::other) failure.free_port = port_to_advise(listen_address, port);
    return failure;
}

}  // namespace

struct EmbeddedReceiver::Running {
    std::shared_ptr<ftp::Server> server;
    std::string address;  // as the start line named it
    std::string folder;   // absolute, UTF-8
    // The serving thread's only way to the log and arrival callbacks, closed by stop():
    // their owner may be gone once stop() has returned, while the thread still walks or
    // winds down.
    std::shared_ptr<platform::CallFence> callbacks = std::make_shared<platform::CallFence>();
};

EmbeddedReceiver::EmbeddedReceiver(LogCallback log_callback, ArrivalCallback arrival, Frontend frontend_in)
    : log(std::move(log_callback)),
      on_arrival(std::move(arrival)),
      frontend(frontend_in),
      known_printers(std::make_shared<KnownPrinters>()) {}

EmbeddedReceiver::~EmbeddedReceiver() { stop(); }

void EmbeddedReceiver::set_known_printers(const std::vector<std::string>& hosts) { known_printers->set(hosts); }

bool EmbeddedReceiver::start(std::string_view port_text, std::string_view folder_text,
                             std::string_view announced_server, std::string_view listen_address) {
    return start_on(port_text, folder_text, announced_server, listen_address);
}

bool EmbeddedReceiver::start_on_any_port(std::string_view folder_text, std::string_view announced_server,
                                         std::string_view listen_address) {
    return start_on(std::nullopt, folder_text, announced_server, listen_address);
}

// Without port text the system picks the port (port 0).
bool EmbeddedReceiver::start_on(std::optional<std::string_view> port_text, std::string_view folder_text,
                                std::string_view announced_server, std::string_view listen_address) {
    std::shared_ptr<Running> started;
    try {
        std::uint16_t port = port_text ? parse_port(*port_text) : 0;
        fs::path folder = prepare_folder(folder_text);
        auto users = std::make_shared<ftp::UserTable>();
        users->add_anonymous(folder, ftp::Right::CHANGE_DIRECTORY | ftp::Right::LIST | ftp::Right::STORE);
        started = std::make_shared<Running>();
        // The options' limits are the receiver's: 10 connections in all, 3 per address.
        ftp::Options options;
        options.on_upload = [fence = started->callbacks, log = log, on_arrival = on_arrival,
                             folder](const ftp::UploadReport& report) {
            fence->run([&] {
                if (log) log(upload_log_line(report));
                if (on_arrival && report.end == ftp::UploadEnd::STORED) {
                    on_arrival(report.path.substr(report.path.rfind('/') + 1), folder);
                }
            });
        };
        options.is_known_peer = [known = known_printers](const asio::ip::address& peer) { return known->contains(peer); };
        auto handler = std::make_shared<EmbeddedScanHandler>(users, std::move(options));

        try {
            started->server = std::make_shared<ftp::Server>(listen_address, port, handler);
        } catch (const ftp::ListenError& e) {
            throw StartFailure(listen_failure(e, port, listen_address));
        }
        port = started->server->port();
        // From here on the server is held: a thread that cannot start leaves it unserved
        // until the next stop.
        running = started;

        // An empty server field says nothing of where the device is to connect.
        started->folder = platform::path_to_utf8(folder);
        started->address = announced_server.empty() ? std::string(listen_address) : std::string(announced_server);
        if (log) {
            log(std::string(LOG_STARTED) + started->address + ":" + std::to_string(port));
            log(std::string(LOG_FOLDER) + platform::path_to_utf8(folder));
        }
        // The thread owns the server with us, so a stop never frees what it still uses.
        // Uploads that an earlier run never finished are given back on it, before the loop
        // takes the first connection, so that a large receive tree holds up no window. A
        // stop does not wait for that walk (it only renames); its lines go nowhere then.
        std::thread([server = started->server, fence = started->callbacks, log = log, folder, frontend = frontend] {
            auto write = [&](const std::string& line) {
                fence->run([&] {
                    if (log) log(line);
                });
            };
            try {
                ftp::recover_abandoned_uploads(folder, [&](const std::string& path) {
                    write(abandoned_upload_log_line(path));
                });
                server->serve(POLL_TIME);
            } catch (const std::exception& e) {
                write(std::string(LOG_SERVE_FAILED) +
                      receiver_failure_text({ReceiverFailureKind::serving_stopped, "", "", e.what()}, frontend));
            }
        }).detach();
        return true;
    } catch (const StartFailure& e) {
        log_start_failure(e.failure);
        return false;
    } catch (const std::exception& e) {
        log_start_failure({ReceiverFailureKind::other, "", "", e.what()});
        return false;
    }
}

void EmbeddedReceiver::log_start_failure(const ReceiverFailure& failure) {
    if (log) log(std::string(LOG_START_FAILED) + receiver_failure_text(failure, frontend));
}

void EmbeddedReceiver::stop() {
    if (!running) return;
    auto held = std::move(running);
    running.reset();
    // The connections it closes still log their end; nothing after that.
    held->server->close_all();
    held->callbacks->close();
}

bool EmbeddedReceiver::holds_server() const { return running != nullptr; }

std::uint16_t EmbeddedReceiver::port() const { return running ? running->server->port() : 0; }

std::string EmbeddedReceiver::address() const { return running ? running->address : std::string(); }

std::string EmbeddedReceiver::folder() const { return running ? running->folder : std::string(); }

bool EmbeddedReceiver::folder_usable(std::string_view folder_text) {
    try {
        prepare_folder(folder_text);
        return true;
    } catch (const StartFailure& e) {
        log_start_failure(e.failure);
    } catch (const std::exception& e) {
        log_start_failure({ReceiverFailureKind::other, "", "", e.what()});
    }
    return false;
}
