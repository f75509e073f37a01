/*
 * Implements DaemonClient. Connect finds the running daemon of the device root and the port it
 * listens on. Get and Post send requests through an http::Client with fixed timeouts and pass
 * every result through Answer. Answer turns transport failures, HTTP error statuses and unreadable
 * bodies into one error string, so callers get either JSON or a message to print.
 */
#include "daemon_client.h"

#include "platform/host/device_root.h"
#include "root_lock.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// Long enough for the daemon's longest wait (20 s) and a slow answer after it.
constexpr http::ClientTimeouts kTimeouts{.connect = std::chrono::seconds(5),
                                         .answer = std::chrono::seconds(40)};

// For statuses 400 and above, the daemon's {"error": "..."} text is preferred; otherwise the
// number is reported, so a 404 with an HTML body gives "the device answered 404". Below 400, a
// body that does not parse as JSON is an error.
std::expected<Json, std::string> Answer(const std::expected<http::Answer, std::string>& result) {
    if (!result) {
        return std::unexpected("the device does not answer (" + result.error() + ")");
    }
    // Parsing without exceptions yields a discarded value on bad input instead of throwing, so the
    // checks below can choose the message.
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
    // Checking that the daemon runs before reading its port means a daemon that has not yet
    // written its port is reported as still starting, not as absent.
    if (!daemon::DaemonRunning(root)) {
        return std::unexpected(not_running);
    }
    const auto port = daemon::ReadPort(root);
    if (!port) {
        return std::unexpected("the device in " + root.string() + " is still starting");
    }
    return DaemonClient(*port);
}

// Every request inherits kTimeouts, whose 40 s answer limit exceeds the 2 s wait slices the verbs
// ask for.
DaemonClient::DaemonClient(int port) : client_(port, kTimeouts) {}

std::expected<Json, std::string> DaemonClient::Get(const std::string& path) {
    return Answer(client_.Get(path));
}

std::expected<Json, std::string> DaemonClient::Post(const std::string& path, const Json& body) {
    return Answer(client_.Post(path, body.dump()));
}

}  // namespace handheld
