// No server call waits without bound: a server that stops answering (a
// frozen process, a link that drops packets, an attachment deleted under a
// socket the server keeps open) would otherwise hold the run, and every
// later run with it, forever. Every call of the client library runs as a
// ServerCall (fb_client.h); one watchdog thread ends the process when a call
// has run longer than the limit. Time in which velkaro itself was stopped or
// frozen does not count, and a call costs no system call: the watchdog
// looks four times a second.
#pragma once

#include <chrono>
#include <functional>

namespace velkaro {

// limit 0: no bound (the default). onExpired runs on the watchdog's thread,
// with the call still waiting, and must end the process.
void SetCallTimeout(std::chrono::seconds limit, std::function<void()> onExpired);

// The span of one server call; calls made inside it (a rollback after a
// refused commit) count as part of it.
class ServerCall {
public:
    ServerCall();
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;
};

}  // namespace velkaro
