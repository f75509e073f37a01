/*
 * Converts contacts-store records to JSON and applies JSON objects to contacts, behind the
 * contacts routes. Each route calls the store and maps its outcome: 400 for a bad body or field,
 * 404 when the contact is not in the store's list, 500 for any other store failure.
 * ApplyContactFields edits a copy, so a contact changes only if every field passes. Add and Edit
 * then insist on a first or last name before writing.
 */
#include "contacts_api.h"

#include <algorithm>

#include "platform/host/strings.h"
#include "whole_number.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;
using platform::contacts::Contact;

// Trims only U+0020 spaces, not tabs or other whitespace; an all-space text gives an empty string.
std::u16string Trimmed(std::u16string_view text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(u' ');
    return std::u16string(text.substr(first, last - first + 1));
}

// The length cap counts UTF-16 units after conversion, so a character outside the Basic
// Multilingual Plane uses two of the 256.
std::expected<std::u16string, std::string> FieldText(const std::string& name, const Json& value) {
    if (!value.is_string()) {
        return std::unexpected("\"" + name + "\" must be a string");
    }
    std::u16string text = platform::Utf8ToUtf16(value.get<std::string>());
    if (text.size() > kLongestContactField) {
        return std::unexpected("\"" + name + "\" is longer than " +
                               std::to_string(kLongestContactField) + " characters");
    }
    if (text.find(u'\0') != std::u16string::npos) {
        return std::unexpected("\"" + name + "\" cannot hold a zero character");
    }
    return text;
}

ApiError Failure(std::string message) {
    return ApiError{500, std::move(message)};
}

// Not found, or the store failing: told apart by whether the contact is listed.
ApiError Missing(std::int64_t id, std::string message) {
    // The store is listed again to tell "not found" from a store failure; if listing fails too,
    // the answer is 500.
    auto all = platform::contacts::List();
    if (all && std::none_of(all->begin(), all->end(),
                            [id](const Contact& contact) { return contact.oid == id; })) {
        return ApiError{404, "no contact " + std::to_string(id)};
    }
    return Failure(std::move(message));
}

ApiError NotAnObject() {
    return ApiError{400, "the body must be a JSON object of contact fields"};
}

}  // namespace

std::string ContactName(const Contact& contact) {
    std::string name = platform::Utf16ToUtf8(contact.first_name);
    if (!contact.last_name.empty()) {
        name += (name.empty() ? "" : " ") + platform::Utf16ToUtf8(contact.last_name);
    }
    return name;
}

Json ContactJson(const Contact& contact) {
    Json json{{"id", contact.oid}, {"name", ContactName(contact)}};
    for (const auto& field : platform::contacts::Fields()) {
        json[std::string(field.name)] = platform::Utf16ToUtf8(contact.*field.member);
    }
    return json;
}

std::expected<void, std::string> ApplyContactFields(const Json& fields, Contact& contact) {
    if (!fields.is_object()) {
        return std::unexpected("the contact's fields must be a JSON object");
    }
    Contact changed = contact;
    const auto known = platform::contacts::Fields();
    // "name" first, so that an explicit first or last name given with it wins.
    if (const auto it = fields.find("name"); it != fields.end()) {
        auto name = FieldText("name", *it);
        if (!name) {
            return std::unexpected(name.error());
        }
        // Splits at the last space: "Ann Marie Smith" gives first name "Ann Marie" and last name
        // "Smith". A single word becomes the first name and clears the last name.
        const std::u16string whole = Trimmed(*name);
        const auto space = whole.find_last_of(u' ');
        if (space == std::u16string::npos) {
            changed.first_name = whole;
            changed.last_name.clear();
        } else {
            changed.first_name = Trimmed(std::u16string_view(whole).substr(0, space));
            changed.last_name = whole.substr(space + 1);
        }
    }
    // Runs after "name", so an explicit first or last name field overwrites the split. One unknown
    // key or bad value rejects the whole object and leaves `changed` unused.
    for (const auto& [key, value] : fields.items()) {
        if (key == "name" || key == "id") {
            continue;  // an "id" sent back with a contact names it; it is never changed
        }
        const auto field = std::find_if(known.begin(), known.end(),
                                        [&key](const auto& f) { return f.name == key; });
        if (field == known.end()) {
            return std::unexpected("unknown contact field \"" + key + "\"");
        }
        auto text = FieldText(key, value);
        if (!text) {
            return std::unexpected(text.error());
        }
        changed.*field->member = std::move(*text);
    }
    contact = std::move(changed);
    return {};
}

std::expected<std::int64_t, std::string> ParseContactId(std::string_view text) {
    const auto id = ParseWhole<std::int64_t>(text);
    // Zero and negative numbers are refused as well as non-numbers.
    if (!id || *id <= 0) {
        return std::unexpected("not a contact id: \"" + std::string(text) + "\"");
    }
    return *id;
}

ApiAnswer ListContactsJson() {
    auto all = platform::contacts::List();
    if (!all) {
        return std::unexpected(Failure(all.error()));
    }
    Json list = Json::array();
    for (const Contact& contact : *all) {
        list.push_back(ContactJson(contact));
    }
    return Json{{"contacts", list}};
}

ApiAnswer GetContactJson(std::int64_t id) {
    auto contact = platform::contacts::Get(id);
    if (!contact) {
        return std::unexpected(Missing(id, contact.error()));
    }
    return ContactJson(*contact);
}

ApiAnswer AddContact(const Json& fields) {
    if (!fields.is_object()) {
        return std::unexpected(NotAnObject());
    }
    // Starts from a default Contact, so fields the body omits keep the struct's defaults. The id
    // is taken from the store only after Add succeeds.
    Contact contact;
    if (auto applied = ApplyContactFields(fields, contact); !applied) {
        return std::unexpected(ApiError{400, applied.error()});
    }
    // Checked after the fields are applied, so a body without a usable "name" or first or last
    // name is refused before the store is touched.
    if (contact.first_name.empty() && contact.last_name.empty()) {
        return std::unexpected(ApiError{400, "a contact needs a name"});
    }
    auto id = platform::contacts::Add(contact);
    if (!id) {
        return std::unexpected(Failure(id.error()));
    }
    contact.oid = *id;
    return ContactJson(contact);
}

ApiAnswer EditContact(std::int64_t id, const Json& fields) {
    if (!fields.is_object()) {
        return std::unexpected(NotAnObject());
    }
    auto contact = platform::contacts::Get(id);
    if (!contact) {
        return std::unexpected(Missing(id, contact.error()));
    }
    if (auto applied = ApplyContactFields(fields, *contact); !applied) {
        return std::unexpected(ApiError{400, applied.error()});
    }
    if (contact->first_name.empty() && contact->last_name.empty()) {
        return std::unexpected(ApiError{400, "a contact needs a name"});
    }
    // A contact removed between Get and Update is reported as 404, because Missing lists the store
    // again.
    if (auto updated = platform::contacts::Update(*contact); !updated) {
        return std::unexpected(Missing(id, updated.error()));
    }
    return ContactJson(*contact);
}

ApiAnswer RemoveContact(std::int64_t id) {
    // A failed Remove also goes through Missing: an id that is not listed answers 404, and a store
    // error answers 500.
    if (auto removed = platform::contacts::Remove(id); !removed) {
        return std::unexpected(Missing(id, removed.error()));
    }
    return Json{{"removed", id}};
}

}  // namespace handheld::daemon
