/*
 * A background thread opens the FIFO for writing as soon as a reader exists, writes the bytes and
 * then keeps its end open until the destructor sets stop_. The reader therefore gets the data but
 * no end of file in the meantime.
 */
#include "tests/support/fifo_feeder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace velkaro::test {

FifoFeeder::FifoFeeder(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
    if (mkfifo(path_.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed: " + path_);
    // The umask cuts down the mode given to mkfifo; chmod sets it in full.
    chmod(path_.c_str(), 0666);
    // Started last, since Feed needs the FIFO and both strings in place.
    thread_ = std::thread([this] { Feed(); });
}

FifoFeeder::~FifoFeeder() {
    stop_ = true;
    thread_.join();
    unlink(path_.c_str());
}

void FifoFeeder::Feed() {
    // Not blocking in open: a run that never opens the FIFO must not keep the test.
    int fd = -1;
    // With O_NONBLOCK this open fails while there is no reader, so it is tried again every 10 ms.
    while (!stop_ && (fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (fd < 0) return;
    std::size_t done = 0;
    while (!stop_ && done < bytes_.size()) {
        const ssize_t n = write(fd, bytes_.data() + done, bytes_.size() - done);
        if (n > 0) {
            // A write may take only part of the bytes; the next one continues behind them.
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(fd);
}

}  // namespace velkaro::test
