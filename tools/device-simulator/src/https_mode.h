#pragma once
// The device's HTTPS, as many printers have it: its own self-signed certificate, and
// either http:// redirecting every page to https:// or https:// only.

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

struct HttpsMode {
    enum class Kind { none, redirect, only };
    Kind kind = Kind::none;
    std::string certificate_file, key_file;  // PEM
    // The host the redirect names (a device that redirects to its host name, say).
    std::string redirect_host = "127.0.0.1";
};

// The plain http:// side of the redirect mode: every request answered with a redirect to
// the same path and query on https://redirect_host:https_port.
class HttpsRedirect {
public:
    HttpsRedirect(const HttpsMode& mode, int https_port);
    ~HttpsRedirect();
    // Binds 127.0.0.1 (port 0: any free port), serves on a thread of its own; the port.
    int start(int port);

private:
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
};
