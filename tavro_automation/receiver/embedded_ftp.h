#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/frontend.h"
#include "common/log_callback.h"

class KnownPrinters;
struct ReceiverFailure;

// The scan receiver: the FTP server into whose receive folder the device stores its
// scans. One anonymous user (any password) with the rights change directory, list and
// store; 10 connections in all, 3 per address; one serving thread with one event loop.
//
// The window (App::start_embedded_ftp and friends) and `tavroctl receive` both drive it.
class EmbeddedReceiver {
public:
    // A stored upload: its file name (UTF-8) and the receive folder. Called on the
    // serving thread; must not block.
    using ArrivalCallback = std::function<void(const std::string& file_name, const std::filesystem::path& folder)>;

    // Each upload that ends also writes its line ("스캔 수신: ...", upload_log.h) to `log`.
    // A failed start's line advises the settings of `frontend` (receiver_failure.h).
    explicit EmbeddedReceiver(LogCallback log, ArrivalCallback on_arrival = {}, Frontend frontend = Frontend::window);
    ~EmbeddedReceiver();  // stop(); the serving thread is not waited for

    EmbeddedReceiver(const EmbeddedReceiver&) = delete;
    EmbeddedReceiver& operator=(const EmbeddedReceiver&) = delete;

    // Parses the port text, makes the folder absolute and creates it, binds and listens,
    // and starts the serving thread. Logs "FTP 서버 시작: {announced_server}:{port}" (the
    // listening address when announced_server is empty) and
    // "수신 폴더: {folder}" on success (then, from the serving thread, a line for each
    // upload that an earlier run left unfinished, before the first connection is served),
    // "FTP 서버 시작 실패: {why}" on failure (then returns false and holds no server), why
    // being the Korean text of receiver_failure.h. A folder that takes no new file fails
    // the start too. Call only when no server is held.
    bool start(std::string_view port_text, std::string_view folder_text,
               std::string_view announced_server, std::string_view listen_address = "0.0.0.0");

    // The same start on a free port that the system picks (`tavroctl receive --port 0`,
    // and tests, which must not pick a port that another program can take first). The
    // start line names the port it got; port() gives it too.
    bool start_on_any_port(std::string_view folder_text, std::string_view announced_server,
                           std::string_view listen_address = "0.0.0.0");

    // Whether the folder can be a receive folder (made absolute, created with its
    // parents, and it takes a new file), checked as start does before it binds; logs the
    // same failure line when not. A caller that must give up a port before it can bind
    // it again checks the folder with this first.
    bool folder_usable(std::string_view folder_text);

    // The printers whose connections come first when every slot is taken (host names or
    // IPv4 addresses: the installed printers and the remembered device, or tavroctl's
    // --device). They take an unknown peer's slot and are never closed for one; the
    // limit per address holds for them too. Takes effect at once, also for a running server.
    void set_known_printers(const std::vector<std::string>& hosts);

    // The port of the held server; 0 when none is held.
    std::uint16_t port() const;
    // The address the start line named (the announced server, else the listening
    // address); empty when no server is held.
    std::string address() const;
    // The absolute receive folder of the held server (UTF-8); empty when none is held.
    std::string folder() const;

    // Closes the listener and every connection; the serving thread ends within 0.5 s
    // (once its walk for abandoned uploads is done). When this returns, the callbacks
    // given to the constructor are never called again for this start, so their owner may
    // go. Harmless when no server is held. No log line.
    void stop();

    bool holds_server() const;

private:
    struct Running;
    bool start_on(std::optional<std::string_view> port_text, std::string_view folder_text,
                  std::string_view announced_server, std::string_view listen_address);
    void log_start_failure(const ReceiverFailure& failure);
    LogCallback log;
    ArrivalCallback on_arrival;
    Frontend frontend;
    std::shared_ptr<KnownPrinters> known_printers;
    std::shared_ptr<Running> running;
};
