#include "data_channel.h"

#include "uninherited_socket.h"

namespace ftp {

using asio::ip::tcp;

asio::ip::address plain_address(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

DataChannel::DataChannel(asio::io_context& io_context)
    : io(io_context), acceptor(io_context), socket(io_context), deadline_timer(io_context) {}

std::shared_ptr<DataChannel> DataChannel::passive(asio::io_context& io, const asio::ip::address& local,
                                                  const asio::ip::address& peer, std::chrono::milliseconds wait) {
    auto channel = std::make_shared<DataChannel>(io);
    tcp::endpoint endpoint(local, 0);
    open_uninherited(channel->acceptor, endpoint.protocol());
    channel->acceptor.bind(endpoint);
    channel->acceptor.listen(1);
    channel->allowed_peer = plain_address(peer);
    channel->accept_next();
    // A client that asks for a port and never uses it does not keep it open.
    channel->deadline_timer.expires_after(wait);
    channel->deadline_timer.async_wait([weak = std::weak_ptr<DataChannel>(channel)](std::error_code ec) {
        auto self = weak.lock();
        if (ec || !self || self->closed || self->waiter) return;
        std::error_code ignored;
        self->acceptor.close(ignored);
        self->socket.close(ignored);
        self->connected = false;
        if (!self->failure) self->failure = asio::error::timed_out;
    });
    return channel;
}

std::shared_ptr<DataChannel> DataChannel::active(asio::io_context& io, const asio::ip::address& local,
                                                 const tcp::endpoint& target) {
    auto channel = std::make_shared<DataChannel>(io);
    channel->local_address = local;
    channel->target = target;
    return channel;
}

std::uint16_t DataChannel::port() const {
    std::error_code ec;
    auto endpoint = acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void DataChannel::accept_next() {
    async_accept_uninherited(acceptor, [self = shared_from_this()](std::error_code ec, tcp::socket incoming) {
        if (self->closed) return;
        if (ec) {
            if (ec == asio::error::operation_aborted) return;
            // Out of descriptors, say: this transfer fails (425), the listener is closed.
            self->failure = ec;
            std::error_code ignored;
            self->acceptor.close(ignored);
            self->deliver(ec);
            return;
        }
        std::error_code peer_error;
        auto peer = incoming.remote_endpoint(peer_error);
        if (peer_error || plain_address(peer.address()) != self->allowed_peer) {
            incoming.close(peer_error);  // someone else: refused, keep waiting for the client
            self->accept_next();
            return;
        }
        self->socket = std::move(incoming);
        self->connected = true;
        self->acceptor.close(ec);
        if (self->waiter) self->deliver({});
    });
}

void DataChannel::connect(std::chrono::milliseconds deadline, Ready ready) {
    waiter = std::move(ready);
    if (closed || failure) {
        deliver(closed ? std::error_code(asio::error::operation_aborted) : failure);
        return;
    }
    if (connected) {
        // Not from inside the caller's own call: it may not be ready for the socket yet.
        deadline_timer.cancel();
        asio::post(io, [self = shared_from_this()] { self->deliver({}); });
        return;
    }
    deadline_timer.expires_after(deadline);
    deadline_timer.async_wait([self = shared_from_this()](std::error_code ec) {
        if (ec || !self->waiter) return;
        self->deliver(asio::error::timed_out);
    });
    if (target) {
        std::error_code ec;
        ec = open_uninherited(socket, target->protocol());
        if (!ec) socket.bind(tcp::endpoint(local_address, 0), ec);
        if (ec) {
            deliver(ec);
            return;
        }
        socket.async_connect(*target, [self = shared_from_this()](std::error_code error) {
            if (!self->waiter) return;
            if (!error) self->connected = true;
            self->deliver(error);
        });
    }
}

void DataChannel::deliver(std::error_code error) {
    if (!waiter) return;
    Ready ready = std::move(waiter);
    waiter = nullptr;
    std::error_code ignored;
    deadline_timer.cancel();
    acceptor.close(ignored);
    if (error) {
        socket.close(ignored);
        ready(error, tcp::socket(io));
        return;
    }
    ready({}, std::move(socket));
}

void DataChannel::close() {
    if (closed) return;
    closed = true;
    std::error_code ignored;
    acceptor.close(ignored);
    deadline_timer.cancel();
    deliver(asio::error::operation_aborted);
    socket.close(ignored);
}

}  // namespace ftp
