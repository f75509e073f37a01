#include "sms_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>

#include "daemon_client.h"
#include "platform/host/clock_seam.h"
#include "platform/host/strings.h"
#include "secure_request.h"
#include "sms_centre.h"
#include "verb_options.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

int Usage() {
    std::cerr << "usage: handheld [--root DIR] " << kSmsUsage << "\n";
    return kExitUsage;
}

int Failed(const std::string& message) {
    std::cerr << "handheld sms: " << message << "\n";
    return kExitFailed;
}

// A message's text, one indented line per line of it.
void PrintText(const std::string& text) {
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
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
    std::cout << "#" << message["id"].get<std::int64_t>() << " "
              << message["time"].get<std::string>() << " from "
              << message["from"].get<std::string>() << "\n";
    PrintText(message["text"].get<std::string>());
}

// The outbox and the inbox live in the device's store: they read the same with the device off.
int List(std::vector<std::string> words, bool outbox) {
    const bool json = TakeVerbFlag(words, "--json");
    if (words.size() != 1) {
        return Usage();
    }
    auto list = outbox ? daemon::OutboxListJson() : daemon::InboxListJson();
    if (!list) {
        return Failed(list.error());
    }
    if (json) {
        std::cout << list->dump(2) << "\n";
        return kExitOk;
    }
    const Json& messages = (*list)["messages"];
    if (messages.empty()) {
        std::cout << (outbox ? "the outbox is empty\n" : "the inbox is empty\n");
    }
    for (const Json& message : messages) {
        outbox ? PrintOutboxMessage(message) : PrintInboxMessage(message);
    }
    return kExitOk;
}

int Receive(const std::vector<std::string>& words) {
    if (words.size() != 3) {
        return Usage();
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(client.error());
    }
    auto answer = client->Post("/api/sms/receive", Json{{"from", words[1]}, {"text", words[2]}});
    if (!answer) {
        return Failed(answer.error());
    }
    for (const Json& why : (*answer)["skipped"]) {
        std::cout << "skipped " << why.get<std::string>() << "\n";
    }
    if (!(*answer)["claimed_by"].is_null()) {
        std::cout << "claimed by " << (*answer)["claimed_by"].get<std::string>();
        if (!(*answer)["client"].is_null()) {
            std::cout << " (" << (*answer)["client"].get<std::string>() << ")";
        }
        std::cout << "\n";
    } else {
        std::cout << "not claimed: in the inbox as #" << (*answer)["inbox_id"].get<std::int64_t>()
                  << "\n";
    }
    return kExitOk;
}

std::optional<std::int64_t> Stamp(const std::string& text) {
    const auto value = ParseWhole<std::int64_t>(text);
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return value;
}

// Builds the message a sender sends; the stamp defaults to the device clock, so that the request
// falls within the device's window.
int Secure(std::vector<std::string> words) {
    bool missing = false;
    const auto password = TakeVerbOption(words, "--password", &missing);
    const auto stamp_text = TakeVerbOption(words, "--stamp", &missing);
    if (missing || !password) {
        return Usage();
    }
    std::optional<std::int64_t> stamp = platform::clock::DeviceNowMs() / 1000;
    if (stamp_text) {
        stamp = Stamp(*stamp_text);
        if (!stamp) {
            std::cerr << "handheld sms: the stamp is seconds since 1970-01-01 UTC\n";
            return Usage();
        }
    }
    sms_qz::RequestType type = sms_qz::RequestType::Lock;
    std::string note;
    if (words.size() == 2 && words[1] == "lock") {
        type = sms_qz::RequestType::Lock;
    } else if (words.size() == 3 && words[1] == "note") {
        type = sms_qz::RequestType::Note;
        note = words[2];
    } else {
        return Usage();
    }
    if (password->empty()) {
        std::cerr << "handheld sms: the password is empty\n";
        return Usage();
    }
    auto message = sms_qz::BuildSecureRequest(platform::Utf8ToUtf16(*password), type, *stamp,
                                              platform::Utf8ToUtf16(note));
    if (!message) {
        std::cerr << "handheld sms: " << message.error() << "\n";
        return Usage();
    }
    std::cout << platform::Utf16ToUtf8(*message) << "\n";
    return kExitOk;
}

}  // namespace

int RunSms(Args args) {
    std::vector<std::string> words = VerbWords(args);
    if (words.empty()) {
        return Usage();
    }
    if (words[0] == "receive") {
        return Receive(words);
    }
    if (words[0] == "outbox" || words[0] == "inbox") {
        const bool outbox = words[0] == "outbox";
        return List(std::move(words), outbox);
    }
    if (words[0] == "secure") {
        return Secure(std::move(words));
    }
    return Usage();
}

}  // namespace handheld
