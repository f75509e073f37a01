// The one error of the daemon's API: the status it is answered with (400 malformed, 404 unknown,
// 409 not possible now, 422 damaged data, 500 the device failing) and the message that goes into
// {"error": message}. The services answer it, so that a route passes it on unchanged.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

namespace handheld::daemon {

struct ApiError {
    int status;
    std::string message;
};
using ApiAnswer = std::expected<nlohmann::json, ApiError>;

inline ApiError BadRequest(std::string message) {
    return ApiError{400, std::move(message)};
}

}  // namespace handheld::daemon
