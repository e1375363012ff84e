// No server call waits without bound: a server that stops answering (a
// frozen process, a link that drops packets, an attachment deleted under a
// socket the server keeps open) would otherwise hold the run, and every
// later run with it, forever. Every call of the client library runs as a
// ServerCall (fb_client.h); one watchdog thread ends the process when a call
// has run longer than the limit. Time in which velkaro itself was stopped or
// frozen does not count, and a call costs no system call: the watchdog
// looks four times a second. The same span lets a thread that ends the run
// keep every later call from starting (StopServerCalls). A batch of n calls, one call to the client
// library, may take n times the limit: each of its calls may take the
// limit, as it could one at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace velkaro {

// limit 0: no bound (the default). onExpired runs on the watchdog's thread,
// with the call still waiting, and must end the process; it is told the
// bound that was passed and of how many calls the waiting one was made.
using CallTimeoutExpired = std::function<void(std::chrono::seconds bound, std::size_t calls)>;
void SetCallTimeout(std::chrono::seconds limit, CallTimeoutExpired onExpired);

// From now on no server call starts: a thread that begins one waits for
// the end of the process instead. Returns once the call in progress, if
// any, has returned, or after wait: so what the server commits lies before
// whatever the caller does next (the run's last line), unless the server
// holds a call longer than that. For the thread that ends the process.
void StopServerCalls(std::chrono::milliseconds wait);

// The span of one server call; calls made inside it (a rollback after a
// refused commit) count as part of it.
class ServerCall {
public:
    // calls: of how many calls on the server this one is made (a batch).
    explicit ServerCall(std::size_t calls = 1);
    ~ServerCall();
    ServerCall(const ServerCall&) = delete;
    ServerCall& operator=(const ServerCall&) = delete;
};

}  // namespace velkaro
