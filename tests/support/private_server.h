// A Firebird server of a test's own, started with scripts/firebird-server,
// so that the test can stop it, restart it or put its database somewhere
// special. Stopped and removed with the object.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace velkaro::test {

class PrivateServer {
public:
    // extraConfig: lines added to the server's firebird.conf.
    explicit PrivateServer(std::string extraConfig = "");
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void Start();
    void Stop();
    std::string Server() const { return "127.0.0.1/" + port_; }
    const std::string& Folder() const { return dir_.path(); }
    std::string Path(const std::string& name = "fault.fdb") const { return dir_.path() + "/data/" + name; }
    const std::string& Password() const { return password_; }

private:
    TempDir dir_;
    std::string extraConfig_;
    std::string port_;
    std::string password_;
};

}  // namespace velkaro::test
