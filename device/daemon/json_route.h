// The API's handler shape for the services that add their own routes: JSON in and out, a failure
// answered with its status and {"error": message}, nothing thrown past the handler.
#pragma once

#include <httplib.h>

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace handheld::daemon {

struct RouteError {
    int status;
    std::string message;
};
using RouteAnswer = std::expected<nlohmann::json, RouteError>;

inline RouteError BadInput(std::string message) {
    return RouteError{400, std::move(message)};
}

inline void ReplyJson(httplib::Response& response, const RouteAnswer& answer) {
    if (answer) {
        response.status = 200;
        response.set_content(answer->dump(), "application/json");
    } else {
        response.status = answer.error().status;
        response.set_content(nlohmann::json{{"error", answer.error().message}}.dump(),
                             "application/json");
    }
}

inline httplib::Server::Handler JsonRoute(
    std::function<RouteAnswer(const httplib::Request&)> handler) {
    return [handler = std::move(handler)](const httplib::Request& request,
                                          httplib::Response& response) {
        RouteAnswer answer;
        try {
            answer = handler(request);
        } catch (const std::exception& error) {
            answer = std::unexpected(RouteError{500, error.what()});
        }
        ReplyJson(response, answer);
    };
}

}  // namespace handheld::daemon
