/*
 * One thread accepts clients on a loopback port, opens a connection to the server for each and
 * copies bytes both ways between the two. The list of links lives inside Forward and needs no
 * lock; other threads influence it only through the atomic flags held_ and stop_. While held, new
 * clients are still accepted and connected, but no bytes move.
 */
#include "tests/support/link_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace velkaro::test {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Everything read from one side, written to the other; false when either
// side has gone.
bool Pass(int from, int to) {
    char buffer[65536];
    const ssize_t n = read(from, buffer, sizeof buffer);
    if (n <= 0) return false;
    // A write may accept fewer bytes than offered, so it is repeated until all n are through.
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
        if (w <= 0) return false;
        done += w;
    }
    return true;
}

}  // namespace

LinkProxy::LinkProxy(int serverPort) : serverPort_(serverPort) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel choose a free port; getsockname then puts the chosen one into
    // address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("link proxy: no listening socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The socket is already listening here, so a client can connect to Port() as soon as the
    // constructor returns.
    thread_ = std::thread([this] { Forward(); });
}

LinkProxy::~LinkProxy() {
    stop_ = true;
    // Forward polls the listener, so the thread must have ended before the socket is closed.
    thread_.join();
    close(listener_);
}

void LinkProxy::Forward() {
    struct Link {
        int client;
        int server;
    };
    std::vector<Link> links;
    while (!stop_) {
        // The listener has entry 0, and link i has its client at 1 + 2i and its server at 2 + 2i;
        // link 1, for example, uses entries 3 and 4.
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        // Read once per round, so that building fds and evaluating it agree even if Hold or
        // Release is called in between. Such a call takes effect from the next round.
        const bool held = held_;
        if (!held) {
            for (const Link& link : links) {
                fds.push_back({link.client, POLLIN, 0});
                fds.push_back({link.server, POLLIN, 0});
            }
        }
        // The 50 ms limit lets the loop notice a changed flag when no socket has anything to
        // report.
        if (poll(fds.data(), fds.size(), 50) <= 0) continue;
        // Only these links have their entries in fds; one accepted now waits for the next poll.
        const std::size_t polled = held ? 0 : links.size();
        if ((fds[0].revents & POLLIN) != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in target = Loopback(serverPort_);
            if (client >= 0 && server >= 0 &&
                connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
                links.push_back({client, server});
            } else {
                if (client >= 0) close(client);
                if (server >= 0) close(server);
            }
        }
        if (held) continue;
        std::vector<Link> kept;
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (i >= polled) {
                kept.push_back(links[i]);
                continue;
            }
            const pollfd& c = fds[1 + 2 * i];
            const pollfd& s = fds[2 + 2 * i];
            bool alive = true;
            // Any event counts, not just POLLIN: after a hang-up or an error the read in Pass
            // fails or returns 0, which ends the link.
            if (c.revents != 0) alive = Pass(links[i].client, links[i].server);
            if (alive && s.revents != 0) alive = Pass(links[i].server, links[i].client);
            if (alive) {
                kept.push_back(links[i]);
            } else {
                // Closing both sockets passes the end of one side on to the other.
                close(links[i].client);
                close(links[i].server);
            }
        }
        links = std::move(kept);
    }
    for (const Link& link : links) {
        close(link.client);
        close(link.server);
    }
}

}  // namespace velkaro::test
