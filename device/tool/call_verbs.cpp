#include "call_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "daemon_client.h"
#include "telephone_switch.h"
#include "verb_options.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

int Usage() {
    std::cerr << "usage: handheld [--root DIR] " << kCallUsage << "\n";
    return kExitUsage;
}

int Failed(const std::string& message) {
    std::cerr << "handheld call: " << message << "\n";
    return kExitFailed;
}

std::string Caller(const Json& call) {
    return call["withheld"].get<bool>() ? std::string("a withheld number")
                                        : call["number"].get<std::string>();
}

// What became of the call, as the person ringing would put it. The log does not keep how many
// lines a call reached: there a call nobody decided on is simply "not screened".
std::string Fate(const std::string& outcome, std::optional<int> offered) {
    if (outcome == "dropped") {
        return "dropped";
    }
    if (outcome == "accepted") {
        return "let through";
    }
    if (!offered) {
        return "not screened";
    }
    return *offered == 0 ? "ringing: nobody screens calls" : "ringing: not screened";
}

int Incoming(std::vector<std::string> words) {
    const bool withheld = TakeVerbFlag(words, "--withheld");
    if (words.size() != (withheld ? 1u : 2u)) {
        return Usage();
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(client.error());
    }
    const Json request = withheld ? Json{{"withheld", true}} : Json{{"number", words[1]}};
    auto answer = client->Post("/api/call/incoming", request);
    if (!answer) {
        return Failed(answer.error());
    }
    const int offered = (*answer)["offered"].get<int>();
    std::cout << "call #" << (*answer)["id"].get<std::int64_t>() << " from " << Caller(*answer)
              << ": " << Fate((*answer)["outcome"].get<std::string>(), offered) << "\n";
    return kExitOk;
}

// The call log lives in the device's store: it reads the same with the device off.
int Log(std::vector<std::string> words) {
    const bool json = TakeVerbFlag(words, "--json");
    if (words.size() != 1) {
        return Usage();
    }
    auto log = daemon::CallLogJson();
    if (!log) {
        return Failed(log.error());
    }
    if (json) {
        std::cout << log->dump(2) << "\n";
        return kExitOk;
    }
    const Json& calls = (*log)["calls"];
    if (calls.empty()) {
        std::cout << "the call log is empty\n";
    }
    for (const Json& call : calls) {
        std::cout << "#" << call["id"].get<std::int64_t>() << " " << call["time"].get<std::string>()
                  << " ";
        if (call["direction"] == "incoming") {
            std::cout << "from " << Caller(call) << ": "
                      << Fate(call["outcome"].get<std::string>(), std::nullopt) << "\n";
        } else {
            std::cout << "dialled " << call["number"].get<std::string>();
            if (const std::string party = call["called_party"]; !party.empty()) {
                std::cout << " (" << party << ")";
            }
            std::cout << "\n";
        }
    }
    return kExitOk;
}

}  // namespace

int RunCall(Args args) {
    std::vector<std::string> words = VerbWords(args);
    if (words.empty()) {
        return Usage();
    }
    if (words[0] == "incoming") {
        return Incoming(std::move(words));
    }
    if (words[0] == "log") {
        return Log(std::move(words));
    }
    return Usage();
}

}  // namespace handheld
