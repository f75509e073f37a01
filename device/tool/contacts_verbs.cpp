#include "contacts_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "contacts_api.h"
#include "verb_options.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// The command line's options and the contact fields they set.
struct OptionField {
    std::string_view option;
    std::string_view field;
    std::string_view label;  // in the list; empty: not shown as a labelled field
};
constexpr OptionField kOptions[] = {
    {"--name", "name", ""},
    {"--email", "email1", "email"},
    {"--email2", "email2", "email2"},
    {"--email3", "email3", "email3"},
    {"--home", "home", "home"},
    {"--home2", "home2", "home2"},
    {"--work", "business", "work"},
    {"--work2", "business2", "work2"},
    {"--assistant", "assistant", "assistant"},
};

int Usage() {
    std::cerr << "usage: handheld [--root DIR] " << kContactsUsage << "\n";
    return kExitUsage;
}

int Failed(const daemon::ApiError& error) {
    std::cerr << "handheld contacts: " << error.message << "\n";
    return error.status == 400 ? kExitUsage : kExitFailed;
}

// The options given, as contact fields; nullopt (after the usage line) for a bad command line.
std::optional<Json> TakeFields(std::vector<std::string>& words) {
    Json fields = Json::object();
    bool missing = false;
    for (const OptionField& option : kOptions) {
        if (auto value = TakeVerbOption(words, option.option, &missing)) {
            fields[std::string(option.field)] = *value;
        }
    }
    if (missing) {
        return std::nullopt;
    }
    return fields;
}

void PrintContact(const Json& contact) {
    std::cout << contact["id"].get<std::int64_t>() << "  " << contact["name"].get<std::string>();
    for (const OptionField& option : kOptions) {
        if (option.label.empty()) {
            continue;
        }
        const std::string value = contact[std::string(option.field)].get<std::string>();
        if (!value.empty()) {
            std::cout << "  " << option.label << " " << value;
        }
    }
    std::cout << "\n";
}

std::optional<std::int64_t> Id(const std::string& text) {
    auto id = daemon::ParseContactId(text);
    if (!id) {
        std::cerr << "handheld contacts: " << id.error() << "\n";
        return std::nullopt;
    }
    return *id;
}

}  // namespace

int RunContacts(Args args) {
    std::vector<std::string> words = VerbWords(args);
    if (words.empty()) {
        return Usage();
    }
    const std::string action = words[0];
    if (action == "list") {
        const bool json = TakeVerbFlag(words, "--json");
        if (words.size() != 1) {
            return Usage();
        }
        auto list = daemon::ListContactsJson();
        if (!list) {
            return Failed(list.error());
        }
        if (json) {
            std::cout << list->dump(2) << "\n";
            return kExitOk;
        }
        const Json& contacts = (*list)["contacts"];
        if (contacts.empty()) {
            std::cout << "no contacts\n";
        }
        for (const Json& contact : contacts) {
            PrintContact(contact);
        }
        return kExitOk;
    }
    if (action == "remove") {
        if (words.size() != 2) {
            return Usage();
        }
        const auto id = Id(words[1]);
        if (!id) {
            return Usage();
        }
        if (auto removed = daemon::RemoveContact(*id); !removed) {
            return Failed(removed.error());
        }
        std::cout << "removed contact " << *id << "\n";
        return kExitOk;
    }
    if (action == "add" || action == "edit") {
        auto fields = TakeFields(words);
        const std::size_t expected_words = action == "add" ? 1 : 2;
        if (!fields || words.size() != expected_words) {
            return Usage();
        }
        if (action == "add" && !fields->contains("name")) {
            return Usage();
        }
        daemon::ApiAnswer contact;
        if (action == "add") {
            contact = daemon::AddContact(*fields);
        } else {
            const auto id = Id(words[1]);
            if (!id) {
                return Usage();
            }
            contact = daemon::EditContact(*id, *fields);
        }
        if (!contact) {
            return Failed(contact.error());
        }
        PrintContact(*contact);
        return kExitOk;
    }
    return Usage();
}

}  // namespace handheld
