// The device's contacts for the tool and the web page, over the contacts store in the root (so
// they work with the device off as well).
//
//   GET    /api/contacts       {"contacts": [contact]}
//   GET    /api/contacts/ID    contact
//   POST   /api/contacts       {fields}  the new contact
//   PUT    /api/contacts/ID    {fields}  the contact after the change (fields left out stay)
//   DELETE /api/contacts/ID    {"removed": ID}
//
// A contact is {"id", "name", "first_name", "last_name", "email1", "email2", "email3", "home",
// "home2", "business", "business2", "assistant"}. Fields are given by those names; "name" sets
// the first and last names at once (the last word is the last name). An empty text clears a
// field. 404 for an unknown contact, 400 for anything malformed, with nothing changed.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/host/pim.h"

namespace httplib {
class Server;
}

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
struct ContactError {
    int status;
    std::string message;
};
std::expected<nlohmann::json, ContactError> ListContactsJson();
std::expected<nlohmann::json, ContactError> GetContactJson(std::int64_t id);
std::expected<nlohmann::json, ContactError> AddContact(const nlohmann::json& fields);
std::expected<nlohmann::json, ContactError> EditContact(std::int64_t id,
                                                        const nlohmann::json& fields);
std::expected<nlohmann::json, ContactError> RemoveContact(std::int64_t id);

void AddContactsRoutes(httplib::Server& server);

}  // namespace handheld::daemon
