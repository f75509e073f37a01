/*
 * Implements the "sms" verb, which has four sub-verbs. RunSms declares them on a CLI11 app, lets
 * ParseVerb fill the local variables, and then dispatches on whichever sub-verb was parsed.
 * "receive" posts the message to the running daemon and reports which rule client claimed it.
 * "outbox" and "inbox" read a JSON list through the daemon functions and print it raw or
 * formatted. "secure" builds a request text with sms_qz::BuildSecureRequest. Failures from the
 * daemon or the store return exit 1 through Failed; bad user input returns exit 2 through
 * UsageError.
 */
#include "sms_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "daemon_client.h"
#include "platform/host/clock_seam.h"
#include "platform/host/strings.h"
#include "secure_request.h"
#include "sms_centre.h"
#include "verb_parser.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// Used for failures of the device or the daemon, not for bad arguments, so the exit code is 1 and
// no usage line is printed.
int Failed(const std::string& message) {
    std::cerr << "handheld sms: " << message << "\n";
    return kExitFailed;
}

// A message's text, one indented line per line of it.
void PrintText(const std::string& text) {
    // Splits on '\n' so that each line gets the same indent. A trailing newline yields one last
    // empty indented line, and empty text prints a single indented blank line.
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        // When no newline is left, the npos length takes the rest of the text.
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Drops the '\r' of a CRLF line ending. For example, "hi\r\nyo" prints "    hi" and "
        // yo" with no stray carriage return.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::cout << "    " << line << "\n";
        if (end == std::string::npos) {
            return;
        }
        start = end + 1;
    }
}

// Reads every field with the exact type shown. service_centre and validity may be null, which
// prints as "default", and an empty header prints as "none".
void PrintOutboxMessage(const Json& message) {
    std::cout << "#" << message["id"].get<std::uint64_t>() << " "
              << message["time"].get<std::string>() << " to " << message["to"].get<std::string>()
              << " (" << message["address_type"].get<std::string>() << ")\n";
    PrintText(message["text"].get<std::string>());
    const Json& centre = message["service_centre"];
    const Json& validity = message["validity"];
    const std::string header = message["header"].get<std::string>();
    std::cout << "    [protocol \"" << message["protocol"].get<std::string>() << "\", encoding "
              << message["encoding"].get<std::string>() << ", options "
              << message["options"].get<std::string>() << ", message options "
              << message["message_options"].get<std::string>() << ", class "
              << message["message_class"].get<std::string>() << ", replace "
              << message["replace_option"].get<std::string>() << ", service centre "
              << (centre.is_null() ? std::string("default") : centre.get<std::string>())
              << ", validity "
              << (validity.is_null() ? std::string("default") : validity.get<std::string>())
              << ", header " << (header.empty() ? std::string("none") : header) << ", "
              << message["data_bytes"].get<std::uint64_t>() << " bytes]\n";
}

void PrintInboxMessage(const Json& message) {
    // Inbox ids are read as signed 64-bit numbers, while outbox ids are read as unsigned.
    std::cout << "#" << message["id"].get<std::int64_t>() << " "
              << message["time"].get<std::string>() << " from "
              << message["from"].get<std::string>() << "\n";
    PrintText(message["text"].get<std::string>());
}

// The outbox and the inbox live in the device's store: they read the same with the device off.
int List(bool outbox, bool json) {
    // Both lists come back as one JSON object, so the --json output and the formatted output come
    // from the same data.
    auto list = outbox ? daemon::OutboxListJson() : daemon::InboxListJson();
    if (!list) {
        return Failed(list.error());
    }
    if (json) {
        std::cout << list->dump(2) << "\n";
        return kExitOk;
    }
    const Json& messages = (*list)["messages"];
    // An empty list prints a single note, and the loop below then prints nothing.
    if (messages.empty()) {
        std::cout << (outbox ? "the outbox is empty\n" : "the inbox is empty\n");
    }
    for (const Json& message : messages) {
        // The conditional only chooses which printer runs; its value is discarded.
        outbox ? PrintOutboxMessage(message) : PrintInboxMessage(message);
    }
    return kExitOk;
}

int Receive(const std::string& from, const std::string& text) {
    // Unlike the lists, receiving needs the running device, so a failed connection ends the verb
    // with exit 1.
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(client.error());
    }
    auto answer = client->Post("/api/sms/receive", Json{{"from", from}, {"text", text}});
    if (!answer) {
        return Failed(answer.error());
    }
    // Each "skipped" entry is a reason string printed on its own line, before the outcome.
    for (const Json& why : (*answer)["skipped"]) {
        std::cout << "skipped " << why.get<std::string>() << "\n";
    }
    // A non-null "claimed_by" means a rule client took the message. Otherwise the answer gives the
    // inbox id where the message was stored instead.
    if (!(*answer)["claimed_by"].is_null()) {
        std::cout << "claimed by " << (*answer)["claimed_by"].get<std::string>();
        if (!(*answer)["client"].is_null()) {
            std::cout << " (" << (*answer)["client"].get<std::string>() << ")";
        }
        std::cout << "\n";
    } else {
        // Why the rule clients left it: what they said of it.
        if (const auto said = answer->find("client_said");
            said != answer->end() && said->is_array()) {
            for (const Json& line : *said) {
                // Entries of "client_said" that are not strings are skipped quietly.
                if (line.is_string()) {
                    std::cout << line.get<std::string>() << "\n";
                }
            }
        }
        std::cout << "not claimed: in the inbox as #" << (*answer)["inbox_id"].get<std::int64_t>()
                  << "\n";
    }
    return kExitOk;
}

std::optional<std::int64_t> Stamp(const std::string& text) {
    // Accepts only whole numbers that are not negative. "90" becomes 90, while "-5" or "abc" gives
    // nullopt, and the caller reports that as a usage error.
    const auto value = ParseWhole<std::int64_t>(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

// Builds the message a sender sends; the stamp defaults to the device clock, so that the request
// falls within the device's window.
int Secure(const std::string& password, const std::optional<std::string>& stamp_text,
           bool note_request, const std::string& note) {
    // The device clock is in milliseconds and the stamp is in seconds. Integer division truncates,
    // so 1234567 ms gives 1234.
    std::optional<std::int64_t> stamp = platform::clock::DeviceNowMs() / 1000;
    if (stamp_text) {
        // An explicit --stamp replaces the clock's value and must itself parse.
        stamp = Stamp(*stamp_text);
        if (!stamp) {
            return UsageError(kSmsUsage, "the stamp is seconds since 1970-01-01 UTC");
        }
    }
    const sms_qz::RequestType type =
        note_request ? sms_qz::RequestType::Note : sms_qz::RequestType::Lock;
    // Checked after the stamp, so a bad stamp is reported first.
    if (password.empty()) {
        return UsageError(kSmsUsage, "the password is empty");
    }
    // The password and the note go in as UTF-16. For a lock request the note is still passed, as
    // an empty string.
    auto message = sms_qz::BuildSecureRequest(platform::Utf8ToUtf16(password), type, *stamp,
                                              platform::Utf8ToUtf16(note));
    if (!message) {
        // A request the builder refuses counts as bad input, so the exit code is 2.
        return UsageError(kSmsUsage, message.error());
    }
    std::cout << platform::Utf16ToUtf8(*message) << "\n";
    return kExitOk;
}

}  // namespace

int RunSms(Args args) {
    auto app = VerbApp("sms", kSmsUsage,
                       "Receive a message, show the outbox and inbox, build a secure request");
    // Exactly one sub-verb must be given. That is why the final fallthrough below can assume
    // "secure".
    app->require_subcommand(1);
    // These variables are bound to options and filled only when ParseVerb succeeds.
    std::string from, text, password, note;
    std::optional<std::string> stamp;
    bool json = false;
    CLI::App* receive =
        app->add_subcommand("receive", "a message comes in: the Inbox's rule clients get it");
    receive->add_option("FROM", from, "the sender's number")->required();
    receive->add_option("TEXT", text, "the message")->required();
    CLI::App* outbox = app->add_subcommand("outbox", "the messages the device sent");
    CLI::App* inbox = app->add_subcommand("inbox", "the messages no rule client claimed");
    // One --json flag serves both lists, since only one sub-verb runs per call.
    for (CLI::App* list : {outbox, inbox}) {
        list->add_flag("--json", json, "as JSON: {\"messages\": [message]}");
    }
    CLI::App* secure = app->add_subcommand(
        "secure", "print the message a sender sends for a secure remote request");
    // "secure" itself requires exactly one kind: lock or note.
    secure->require_subcommand(1);
    secure->add_option("--password", password, "the device's password")->required();
    secure->add_option("--stamp", stamp,
                       "seconds since 1970-01-01 UTC (default: the device clock's now)");
    CLI::App* lock = secure->add_subcommand("lock", "a lock request");
    CLI::App* note_request = secure->add_subcommand("note", "a note request");
    note_request->add_option("TEXT", note, "the note")->required();
    // The request's options may come after its kind too ("secure lock --password P").
    for (CLI::App* kind : {lock, note_request}) {
        kind->fallthrough();
    }
    // Help and bad arguments have already been reported at this point; only their exit code is
    // left to return.
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    if (receive->parsed()) {
        return Receive(from, text);
    }
    if (outbox->parsed() || inbox->parsed()) {
        // The parsed state of outbox picks which list to show: true for the outbox, false for the
        // inbox.
        return List(outbox->parsed(), json);
    }
    // Reached only for "secure". note_request->parsed() picks Note over Lock.
    return Secure(password, stamp, note_request->parsed(), note);
}

}  // namespace handheld
