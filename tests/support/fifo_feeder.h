// A FIFO that a thread feeds with some bytes and then holds open, so that a
// reader of it waits for more: a run that is stuck where a test wants it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace velkaro::test {

class FifoFeeder {
public:
    // Creates the FIFO at path; the bytes go in once a reader has opened it.
    FifoFeeder(std::string path, std::string bytes);
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

private:
    void Feed();

    std::string path_;
    std::string bytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace velkaro::test
