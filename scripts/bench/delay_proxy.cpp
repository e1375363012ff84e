// A TCP proxy on loopback that holds every chunk it receives for a fixed time
// before it passes it on, in each direction; bandwidth is not limited. It
// makes a link with a round trip of twice the delay out of the loopback.
//   velkaro_delay_proxy LISTEN-PORT TARGET-PORT DELAY-MS   (fractions allowed: 2.5; LISTEN-PORT 0: a
//   free one, printed on standard output once it listens)
// Listens on 127.0.0.1 only and connects to 127.0.0.1 only; runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the sender closed its side
};

// One direction: a reader stamps each chunk, a writer sends it when due.
class Direction {
public:
    Direction(int from, int to, std::chrono::microseconds delay) : from_(from), to_(to), delay_(delay) {}
    void Run() {
        std::thread writer([this] { Write(); });
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(from_, buffer, sizeof buffer);
            Push(
                Chunk{Clock::now() + delay_, n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string()});
            if (n <= 0) break;
        }
        writer.join();
    }

private:
    void Push(Chunk chunk) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(chunk));
        ready_.notify_one();
    }
    void Write() {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                chunk = std::move(queue_.front());
                queue_.pop_front();
            }
            std::this_thread::sleep_until(chunk.due);
            if (chunk.bytes.empty()) {
                shutdown(to_, SHUT_WR);
                return;
            }
            for (std::size_t done = 0; done < chunk.bytes.size();) {
                const ssize_t n = write(to_, chunk.bytes.data() + done, chunk.bytes.size() - done);
                if (n <= 0) return;
                done += static_cast<std::size_t>(n);
            }
        }
    }

    int from_;
    int to_;
    std::chrono::microseconds delay_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
};

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void Serve(int client, int targetPort, std::chrono::microseconds delay) {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in target = Loopback(targetPort);
    if (connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        close(client);
        close(server);
        return;
    }
    NoDelay(client);
    NoDelay(server);
    Direction up(client, server, delay);
    Direction down(server, client, delay);
    std::thread upThread([&up] { up.Run(); });
    down.Run();
    upThread.join();
    close(client);
    close(server);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LISTEN-PORT TARGET-PORT DELAY-MS   (LISTEN-PORT 0: a free one, printed)\n",
                     argv[0]);
        return 2;
    }
    const int listenPort = std::atoi(argv[1]);
    const int targetPort = std::atoi(argv[2]);
    const std::chrono::microseconds delay(std::llround(std::atof(argv[3]) * 1000));
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = Loopback(listenPort);
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        std::perror("listen");
        return 1;
    }
    // The caller waits for this line: the port is taken by then.
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        std::perror("getsockname");
        return 1;
    }
    std::printf("%d\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int client = accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        std::thread(Serve, client, targetPort, delay).detach();
    }
}
