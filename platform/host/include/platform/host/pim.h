// The host side of platform/pim.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pim.h"

namespace platform::contacts {

struct Contact {
    std::int64_t oid = 0;  // assigned by Add; never reused
    std::u16string first_name;
    std::u16string last_name;
    std::u16string email1;
    std::u16string email2;
    std::u16string email3;
    std::u16string home;
    std::u16string home2;
    std::u16string business;
    std::u16string business2;
    std::u16string assistant;
};

// The text fields by name, for tools that set them from the command line
// ("first_name", "last_name", "email1" ... "assistant").
struct Field {
    std::string_view name;
    std::u16string Contact::*member;
};
std::span<const Field> Fields();

// Errors name the store and say what failed (or which contact was not found).
std::expected<std::vector<Contact>, std::string> List();  // in the order they were added
std::expected<Contact, std::string> Get(std::int64_t oid);
std::expected<std::int64_t, std::string> Add(const Contact& contact);  // its oid is ignored
std::expected<void, std::string> Update(const Contact& contact);       // by oid
std::expected<void, std::string> Remove(std::int64_t oid);

}  // namespace platform::contacts
