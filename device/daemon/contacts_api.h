// The device's contacts for the tool and the web page, over the contacts store in the root (so
// they work with the device off as well). API.md describes the routes, the contact's JSON and its
// fields.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "api_error.h"
#include "platform/host/pim.h"

namespace handheld::daemon {

// Longer than any field of the handheld's contact card; a longer text is refused.
inline constexpr std::size_t kLongestContactField = 256;

nlohmann::json ContactJson(const platform::contacts::Contact& contact);
// "First Last", or whichever of the two there is.
std::string ContactName(const platform::contacts::Contact& contact);

// Applies the fields of a JSON object to `contact`; on an error `contact` is untouched.
std::expected<void, std::string> ApplyContactFields(const nlohmann::json& fields,
                                                    platform::contacts::Contact& contact);

std::expected<std::int64_t, std::string> ParseContactId(std::string_view text);

// What the routes do, for the tool too. Errors carry 400, 404 or 500 and a message.
ApiAnswer ListContactsJson();
ApiAnswer GetContactJson(std::int64_t id);
ApiAnswer AddContact(const nlohmann::json& fields);
ApiAnswer EditContact(std::int64_t id, const nlohmann::json& fields);
ApiAnswer RemoveContact(std::int64_t id);

}  // namespace handheld::daemon
