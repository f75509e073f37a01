// The tool's side of the daemon's JSON API (device/daemon/API.md): finds the daemon of the device
// root in force and sends it requests.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "http/client.h"

namespace handheld {

class DaemonClient {
  public:
    // The daemon of the current device root; the error says that none runs (and how to start it).
    static std::expected<DaemonClient, std::string> Connect();
    // The daemon listening on `port`, without looking at the root.
    explicit DaemonClient(int port);

    // The answer's JSON, or the daemon's error message (or why it could not be reached).
    std::expected<nlohmann::json, std::string> Get(const std::string& path);
    std::expected<nlohmann::json, std::string> Post(const std::string& path,
                                                    const nlohmann::json& body);

    int port() const { return client_.port(); }

  private:
    http::Client client_;
};

}  // namespace handheld
