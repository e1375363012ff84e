// A Firebird server of a test's own, started with scripts/firebird-server,
// so that the test can stop it, restart it or put its database somewhere
// special. Stopped and removed with the object.
#pragma once

#include <string>

#include "tests/support/temp_dir.h"

namespace velkaro::test {

// Legacy: configured as 2.5-era installations are (legacy authentication
// and user manager, wire encryption disabled).
enum class ServerKind { Current, Legacy };

class PrivateServer {
public:
    explicit PrivateServer(ServerKind kind = ServerKind::Current);
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void Start();
    void Stop();
    // The same databases, users and port, the server restarted with these
    // further lines in its firebird.conf ("WireCrypt = Required").
    void Restart(const std::string& configuration);
    // The Firebird series of the server: 3, 4, ...
    int Series() const { return series_; }
    std::string Server() const { return "127.0.0.1/" + port_; }
    const std::string& Folder() const { return dir_.Path(); }
    std::string Path(const std::string& name = "fault.fdb") const { return dir_.Path() + "/data/" + name; }
    std::string Dsn(const std::string& name = "fault.fdb") const { return Server() + ":" + Path(name); }
    const std::string& Password() const { return password_; }

private:
    TempDir dir_;
    ServerKind kind_;
    std::string port_;
    std::string password_;
    int series_ = 0;
};

}  // namespace velkaro::test
