// The owner's contact card and its neighbours in the device's contacts store, for the tests of
// the contact lookup and of the dialogs that use it. The device is set up with kOwnerEmail.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/pim.h"

namespace tarvel_testing {

using platform::contacts::Contact;

inline constexpr WCHAR kOwnerEmail[] = u"ann@example.com";

// A contact with just these fields set.
inline Contact With(
    std::initializer_list<std::pair<std::u16string Contact::*, std::u16string_view>> fields) {
    Contact c;
    for (const auto& [member, value] : fields) {
        c.*member = value;
    }
    return c;
}

// The owner with every number, her address in the second slot.
inline Contact Owner() {
    return With({{&Contact::first_name, u"Ann"},
                 {&Contact::email1, u"ann@home.example"},
                 {&Contact::email2, kOwnerEmail},
                 {&Contact::home, u"555 0101"},
                 {&Contact::home2, u"555 0102"},
                 {&Contact::business, u"555 0201"},
                 {&Contact::business2, u"555 0202"},
                 {&Contact::assistant, u"555 0301"}});
}

// The owner with her work number alone.
inline Contact OwnerAtWorkOnly() {
    return With({{&Contact::first_name, u"Ann"},
                 {&Contact::email1, kOwnerEmail},
                 {&Contact::business, u"555 0201"}});
}

inline Contact Stranger() {
    return With({{&Contact::first_name, u"Sam"},
                 {&Contact::email1, u"sam@example.com"},
                 {&Contact::home, u"555 9999"}});
}

// The contacts store holds `contacts`, in this order, and nothing else.
inline void SetContacts(const std::vector<Contact>& contacts) {
    auto existing = platform::contacts::List();
    ASSERT_TRUE(existing) << existing.error();
    for (const Contact& c : *existing) {
        ASSERT_TRUE(platform::contacts::Remove(c.oid));
    }
    for (const Contact& c : contacts) {
        auto oid = platform::contacts::Add(c);
        ASSERT_TRUE(oid) << oid.error();
    }
}

}  // namespace tarvel_testing
