#include "https_mode.h"

#include <stdexcept>

#include <httplib.h>

HttpsRedirect::HttpsRedirect(const HttpsMode& mode, int https_port) : server(std::make_unique<httplib::Server>()) {
    const std::string origin = "https://" + mode.redirect_host + ":" + std::to_string(https_port);
    server->Get(".*", [origin](const httplib::Request& request, httplib::Response& response) {
        std::string target = request.path;
        std::string query;
        for (const auto& [name, value] : request.params)
            query += (query.empty() ? "?" : "&") + name + "=" + httplib::detail::encode_query_param(value);
        response.status = 301;
        response.set_header("Location", origin + target + query);
    });
}

HttpsRedirect::~HttpsRedirect() {
    server->stop();
    if (thread.joinable()) thread.join();
}

int HttpsRedirect::start(int port) {
    const int bound = port == 0 ? server->bind_to_any_port("127.0.0.1")
                                : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    thread = std::thread([this] { server->listen_after_bind(); });
    return bound;
}
