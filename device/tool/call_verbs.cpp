/*
 * Implements the "call" verb with two sub-verbs. "incoming" posts a call to the running daemon and
 * prints the call's number, its caller and what became of it. "log" reads the call log from the
 * device's store through daemon::CallLogJson, as text or as JSON. Caller and Fate turn the JSON
 * fields into the words both outputs share.
 */
#include "call_verbs.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "daemon_client.h"
#include "telephone_switch.h"
#include "verb_parser.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

// Errors go to stderr with the verb's prefix, and the run ends with kExitFailed.
int Failed(const std::string& message) {
    std::cerr << "handheld call: " << message << "\n";
    return kExitFailed;
}

std::string Caller(const Json& call) {
    // A withheld call prints a phrase instead of its number.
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
    // Only the live answer carries "offered": 0 means no line was offered the call. For an outcome
    // other than dropped or accepted, 2 gives "ringing: not screened".
    return *offered == 0 ? "ringing: nobody screens calls" : "ringing: not screened";
}

int Incoming(const std::optional<std::string>& number) {
    // An absent number means a withheld call; RunCall allows that only when --withheld was given.
    const bool withheld = !number;
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(client.error());
    }
    const Json request = withheld ? Json{{"withheld", true}} : Json{{"number", *number}};
    auto answer = client->Post("/api/call/incoming", request);
    if (!answer) {
        return Failed(answer.error());
    }
    // The daemon's answer is read for offered, id, outcome and the caller fields.
    const int offered = (*answer)["offered"].get<int>();
    std::cout << "call #" << (*answer)["id"].get<std::int64_t>() << " from " << Caller(*answer)
              << ": " << Fate((*answer)["outcome"].get<std::string>(), offered) << "\n";
    return kExitOk;
}

// The call log lives in the device's store: it reads the same with the device off.
int Log(bool json) {
    auto log = daemon::CallLogJson();
    if (!log) {
        return Failed(log.error());
    }
    // JSON output is the whole log, indented by 2.
    if (json) {
        std::cout << log->dump(2) << "\n";
        return kExitOk;
    }
    const Json& calls = (*log)["calls"];
    // An empty log prints one line, and the loop below prints nothing.
    if (calls.empty()) {
        std::cout << "the call log is empty\n";
    }
    for (const Json& call : calls) {
        std::cout << "#" << call["id"].get<std::int64_t>() << " " << call["time"].get<std::string>()
                  << " ";
        // Any entry whose direction is not "incoming" is printed as a dialled call.
        if (call["direction"] == "incoming") {
            std::cout << "from " << Caller(call) << ": "
                      << Fate(call["outcome"].get<std::string>(), std::nullopt) << "\n";
        } else {
            std::cout << "dialled " << call["number"].get<std::string>();
            // The called party is shown in parentheses only when it is not empty.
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
    auto app =
        VerbApp("call", kCallUsage, "Ring the device with an incoming call, show the call log");
    // Exactly one sub-verb is required.
    app->require_subcommand(1);
    std::optional<std::string> number;
    bool withheld = false;
    bool json = false;
    CLI::App* incoming = app->add_subcommand("incoming", "a call comes in");
    auto* from = incoming->add_option("NUMBER", number, "the caller's number");
    // A number and --withheld together are refused by the parser.
    incoming->add_flag("--withheld", withheld, "the caller withholds the number")->excludes(from);
    CLI::App* log = app->add_subcommand("log", "the calls in and out, oldest first");
    log->add_flag("--json", json, "as JSON: {\"calls\": [call]}");
    // A value here means the run ended at parsing (help or a usage error) with that exit code.
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    if (log->parsed()) {
        return Log(json);
    }
    // "call incoming" with neither a number nor --withheld passes the parser and is refused here
    // with the usage.
    if (!number && !withheld) {
        return UsageError(kCallUsage, "whose call? (NUMBER or --withheld)");
    }
    return Incoming(number);
}

}  // namespace handheld
