/*
 * The server is run by the script firebird-server, called with start, restart or stop and the
 * object's own temporary folder. Start reads port, password and series from the script's output,
 * and the accessors build their connection strings from these. The constructor starts the server,
 * so an object that exists has all three values.
 */
#include "tests/support/private_server.h"

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "tests/support/process.h"

namespace velkaro::test {

PrivateServer::PrivateServer(ServerKind kind) : kind_(kind) { Start(); }

PrivateServer::~PrivateServer() {
    Stop();
    // With an error code, a failed removal is reported there instead of being thrown out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_.Path(), ignored);
}

void PrivateServer::Start() {
    ProcessOptions options;
    if (kind_ == ServerKind::Legacy) options.environment = {{"VELKARO_FB_LEGACY", "1"}};
    const ProcessResult started =
        RunProcess({VELKARO_SOURCE_DIR "/scripts/firebird-server", "start", dir_.Path()}, options);
    if (started.exitCode != 0) throw std::runtime_error("firebird-server start failed: " + started.err);
    // The match points into started.out, so that string has to outlive it.
    std::smatch m;
    if (!std::regex_search(started.out, m, std::regex("VELKARO_FB_PORT='([0-9]+)'")))
        throw std::runtime_error(started.out);
    port_ = m[1];
    if (!std::regex_search(started.out, m, std::regex("ISC_PASSWORD='([^']*)'"))) throw std::runtime_error(started.out);
    password_ = m[1];
    // The pattern has no closing quote and takes just the leading digits: a value of 3.0 would
    // give 3.
    if (!std::regex_search(started.out, m, std::regex("VELKARO_FB_SERIES='([0-9]+)")))
        throw std::runtime_error(started.out);
    series_ = std::stoi(m[1]);
}

void PrivateServer::Restart(const std::string& configuration) {
    ProcessOptions options;
    options.environment = {{"VELKARO_FB_CONF", configuration}};
    // Each run gets fresh options, so the legacy setting must be passed again or the restart would
    // lack it.
    if (kind_ == ServerKind::Legacy) options.environment.emplace_back("VELKARO_FB_LEGACY", "1");
    const ProcessResult restarted =
        RunProcess({VELKARO_SOURCE_DIR "/scripts/firebird-server", "restart", dir_.Path()}, options);
    if (restarted.exitCode != 0) throw std::runtime_error("firebird-server restart failed: " + restarted.err);
}

// The exit code is not looked at, so the destructor can call this even after a test has stopped
// the server itself.
void PrivateServer::Stop() { RunProcess({VELKARO_SOURCE_DIR "/scripts/firebird-server", "stop", dir_.Path()}); }

}  // namespace velkaro::test
