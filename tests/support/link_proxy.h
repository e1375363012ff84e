// A TCP proxy on 127.0.0.1 in front of a server, standing for the link
// between velkaro and its database: Hold stops forwarding in both
// directions while every socket stays open, so that to each side the other
// has gone silent, as over a link that drops packets; Release forwards
// again.
#pragma once

#include <atomic>
#include <thread>

namespace velkaro::test {

class LinkProxy {
public:
    explicit LinkProxy(int serverPort);
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    int Port() const { return port_; }
    void Hold() { held_ = true; }
    void Release() { held_ = false; }

private:
    void Forward();

    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> held_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace velkaro::test
