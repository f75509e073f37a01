// The device daemon: one per device root, hosting the device's services behind the JSON API.
//
// It holds the root's lock for its whole life (root_lock.h), listens on 127.0.0.1 only, keeps its
// own log in <root>/daemon.log (bounded as the device log is, see device_log.h) and records the
// device's events in the device log. What it and the programs it starts create in the root is the
// owner's alone (files 0600, folders 0700). Only the device's own page and the tool are served
// (request_guard.h). SIGINT, SIGTERM,
// SIGHUP and POST /api/stop stop it cleanly: the API closes, every program of the device ends, the
// lock is released. After a crash a new daemon starts on the same root with the state intact:
// everything lasting lives in the root (registry, clock offset, installed programs, logs).
//
// The device's socket (device_socket_server.h) serves the display link and the authentication
// subsystem's requests; the authentication host (lasshost.exe, kept running by
// lass_host_supervisor.h) starts after the notification service and stops before it. Every route
// of the API is registered in routes.cpp (API.md describes them).
#pragma once

#include <filesystem>
#include <functional>

namespace handheld::daemon {

inline constexpr int kDefaultPort = 8240;

struct DaemonOptions {
    std::filesystem::path root;
    int port = kDefaultPort;  // 0: any free port (tests run several devices at once)
    bool echo = true;         // also write the daemon's log lines to stderr
};

// Runs the daemon in this process until it is stopped. Returns the process exit code: 0 after a
// clean stop, 1 when it cannot start (another daemon holds the root, the port is taken, the
// registry is unusable).
int RunDaemon(const DaemonOptions& options);

// Appends a line to <root>/daemon.log (and to stderr when echoing).
void DaemonLog(const std::filesystem::path& root, std::string_view text);

}  // namespace handheld::daemon
