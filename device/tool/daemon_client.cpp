#include "daemon_client.h"

#include <httplib.h>

#include "platform/host/device_root.h"
#include "root_lock.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// Long enough for the daemon's longest wait (20 s) and a slow answer after it.
constexpr int kReadTimeoutSeconds = 40;

std::expected<Json, std::string> Answer(const httplib::Result& result) {
    if (!result) {
        return std::unexpected("the device does not answer (" + httplib::to_string(result.error()) +
                               ")");
    }
    Json body = Json::parse(result->body, nullptr, /*allow_exceptions=*/false);
    if (result->status >= 400) {
        if (!body.is_discarded() && body.is_object() && body.contains("error") &&
            body["error"].is_string()) {
            return std::unexpected(body["error"].get<std::string>());
        }
        return std::unexpected("the device answered " + std::to_string(result->status));
    }
    if (body.is_discarded()) {
        return std::unexpected("the device's answer is not JSON");
    }
    return body;
}

}  // namespace

std::expected<DaemonClient, std::string> DaemonClient::Connect() {
    const auto root = platform::DeviceRoot();
    const std::string not_running =
        "no device is running in " + root.string() + " (start it with: handheld boot)";
    if (!daemon::DaemonRunning(root)) {
        return std::unexpected(not_running);
    }
    const auto port = daemon::ReadPort(root);
    if (!port) {
        return std::unexpected("the device in " + root.string() + " is still starting");
    }
    return DaemonClient(*port);
}

DaemonClient::DaemonClient(int port)
    : port_(port), client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    client_->set_connection_timeout(5, 0);
    client_->set_read_timeout(kReadTimeoutSeconds, 0);
    client_->set_write_timeout(10, 0);
}

DaemonClient::~DaemonClient() = default;
DaemonClient::DaemonClient(DaemonClient&&) noexcept = default;
DaemonClient& DaemonClient::operator=(DaemonClient&&) noexcept = default;

std::expected<Json, std::string> DaemonClient::Get(const std::string& path) {
    return Answer(client_->Get(path));
}

std::expected<Json, std::string> DaemonClient::Post(const std::string& path, const Json& body) {
    return Answer(client_->Post(path, body.dump(), "application/json"));
}

}  // namespace handheld
