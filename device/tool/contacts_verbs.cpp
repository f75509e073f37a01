/*
 * Implements the `contacts` command. CLI11 parses exactly one of the list, remove, add or edit
 * subcommands, then one daemon contacts call runs and its result is printed. The kOptions table
 * drives both the options that add and edit declare and the labelled fields of the text listing.
 * Option values sit in vectors of optionals indexed like kOptions, so only options actually given
 * become fields of the JSON sent. Store errors are printed, and a 400 status maps to a usage exit
 * code.
 */
#include "contacts_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "contacts_api.h"
#include "verb_parser.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// The command line's options and the contact fields they set.
struct OptionField {
    std::string_view option;
    std::string_view field;
    std::string_view label;  // in the list; empty: not shown as a labelled field
};
// Entry order fixes two things: the index of each value in the option vectors, and the order of
// fields on a printed line. "--name" has an empty label, so PrintContact prints the name right
// after the id instead of in the labelled loop.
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

int Failed(const daemon::ApiError& error) {
    std::cerr << "handheld contacts: " << error.message << "\n";
    // Only status 400 counts as a usage error; every other status, including a failure with status
    // 0 if the store reports one, gives kExitFailed.
    return error.status == 400 ? kExitUsage : kExitFailed;
}

// The fields' options of `add` and `edit`, read into `values` (one per kOptions entry).
void AddFieldOptions(CLI::App& app, std::vector<std::optional<std::string>>& values) {
    // The vector is sized before add_option binds a reference to each element. It must not be
    // resized after this, or the references CLI11 holds would dangle.
    values.resize(std::size(kOptions));
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        const OptionField& option = kOptions[i];
        // An option left off the command line keeps its optional empty. An explicit "" becomes an
        // empty string, which is how a field is cleared.
        app.add_option(std::string(option.option), values[i],
                       "the contact's " + std::string(option.field) + " (\"\" clears it)");
    }
}

// The options given, as contact fields.
Json Fields(const std::vector<std::optional<std::string>>& values) {
    Json fields = Json::object();
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        // Options not given are left out of the object, so edit sends only the fields named on the
        // command line.
        if (values[i]) {
            fields[std::string(kOptions[i].field)] = *values[i];
        }
    }
    return fields;
}

void PrintContact(const Json& contact) {
    // Sample line: id 3, name "Ann", email1 "a@b" and all other fields empty print as "3  Ann
    // email a@b".
    std::cout << contact["id"].get<std::int64_t>() << "  " << contact["name"].get<std::string>();
    for (const OptionField& option : kOptions) {
        if (option.label.empty()) {
            continue;
        }
        const std::string value = contact[std::string(option.field)].get<std::string>();
        // Empty fields are skipped, so a cleared field disappears from the line rather than
        // showing a bare label.
        if (!value.empty()) {
            std::cout << "  " << option.label << " " << value;
        }
    }
    std::cout << "\n";
}

std::optional<std::int64_t> Id(const std::string& text) {
    // A text the store cannot read as an id is reported here; the caller then returns a usage
    // error.
    auto id = daemon::ParseContactId(text);
    if (!id) {
        std::cerr << "handheld contacts: " << id.error() << "\n";
        return std::nullopt;
    }
    return *id;
}

}  // namespace

// remove and edit both bind their ID to the same id_text, which is sound because only one
// subcommand can parse. add and edit get separate vectors, since each AddFieldOptions call binds
// references into its own vector.
int RunContacts(Args args) {
    auto app =
        VerbApp("contacts", kContactsUsage, "List, add, edit and remove the device's contacts");
    // With exactly one subcommand required, code past parsing can treat "not list, not remove, not
    // add" as edit.
    app->require_subcommand(1);
    bool json = false;
    std::string id_text;
    std::vector<std::optional<std::string>> add_values;
    std::vector<std::optional<std::string>> edit_values;
    CLI::App* list = app->add_subcommand("list", "the contacts");
    list->add_flag("--json", json, "as JSON: {\"contacts\": [contact]}");
    CLI::App* remove = app->add_subcommand("remove", "remove contact ID");
    remove->add_option("ID", id_text, "the contact's id")->required();
    CLI::App* add = app->add_subcommand("add", "add a contact (--name needed)");
    AddFieldOptions(*add, add_values);
    add->get_option("--name")->required();
    CLI::App* edit = app->add_subcommand("edit", "change fields of contact ID");
    edit->add_option("ID", id_text, "the contact's id")->required();
    AddFieldOptions(*edit, edit_values);
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    if (list->parsed()) {
        auto contacts = daemon::ListContactsJson();
        if (!contacts) {
            return Failed(contacts.error());
        }
        if (json) {
            std::cout << contacts->dump(2) << "\n";
            return kExitOk;
        }
        const Json& all = (*contacts)["contacts"];
        // An empty list prints one "no contacts" line; the loop below then prints nothing.
        if (all.empty()) {
            std::cout << "no contacts\n";
        }
        for (const Json& contact : all) {
            PrintContact(contact);
        }
        return kExitOk;
    }
    std::optional<std::int64_t> id;
    // The id is parsed only for remove and edit. For add it stays empty, and the ternary below
    // never dereferences it because it picks AddContact.
    if (remove->parsed() || edit->parsed()) {
        id = Id(id_text);
        if (!id) {
            return UsageError(kContactsUsage);
        }
    }
    if (remove->parsed()) {
        if (auto removed = daemon::RemoveContact(*id); !removed) {
            return Failed(removed.error());
        }
        std::cout << "removed contact " << *id << "\n";
        return kExitOk;
    }
    // Both add and edit print the contact record the store answered with, so the output shows the
    // fields as stored.
    const daemon::ApiAnswer contact = add->parsed() ? daemon::AddContact(Fields(add_values))
                                                    : daemon::EditContact(*id, Fields(edit_values));
    if (!contact) {
        return Failed(contact.error());
    }
    PrintContact(*contact);
    return kExitOk;
}

}  // namespace handheld
