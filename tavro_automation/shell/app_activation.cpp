// The activation channel: a later start of Tavro asks this one to show its window.
// Each accepted connection is one request; its bytes are read and not looked at.
#include "shell/app.h"

#include <chrono>
#include <thread>

#include "shell/loopback_socket.h"
#include "shell/single_instance.h"

namespace {

constexpr int ACTIVATION_BACKLOG = 2;
// How long one accept waits before the loop looks again whether it was closed.
constexpr std::chrono::milliseconds ACCEPT_WAIT{500};
// A second instance sends at once; a client that stays silent longer is let go.
constexpr std::chrono::milliseconds RECEIVE_LIMIT{1000};
constexpr std::size_t MAX_REQUEST_BYTES = 32;

}  // namespace

// Any failure leaves the program without the channel, silently: no thread, no log line.
void App::start_activation_server() {
    try {
        std::uint16_t port = options.activation_port.value_or(ACTIVATION_PORT);
        activation_socket = std::make_shared<LoopbackListener>(port, ACTIVATION_BACKLOG);
        std::thread([listener = activation_socket, post = gui_poster(), this] {
            activation_loop(listener, post, [this] { show_window(); });
        }).detach();
    } catch (const std::exception&) {
        activation_socket.reset();
    }
}

// Only the listening socket's own failure, or its closing at quit, ends the loop. A
// client that resets or never sends costs at most RECEIVE_LIMIT and still counts as a
// request, since the connection itself is the request.
void App::activation_loop(std::shared_ptr<LoopbackListener> listener, const std::function<void(gui::Callback)>& post,
                          const gui::Callback& show) {
    try {
        while (!listener->is_closed()) {
            auto connection = listener->accept_for(ACCEPT_WAIT);
            if (!connection) continue;
            try {
                connection->receive_once(MAX_REQUEST_BYTES, RECEIVE_LIMIT);
            } catch (const SocketError&) {
            }
            connection.reset();
            if (listener->is_closed()) break;  // quit came meanwhile: nothing more to show
            post(show);
        }
    } catch (...) {
        // The listening socket failed or was closed: the listener ends, silently.
    }
}
