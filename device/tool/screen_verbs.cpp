#include "screen_verbs.h"

#include <iostream>

#include "daemon_client.h"
#include "platform/host/device_messages.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;
namespace link = platform::device_link;

int Usage(std::string_view line) {
    std::cerr << "usage: handheld [--root DIR] " << line << "\n";
    return kExitUsage;
}

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

// A number is an id; anything else a label or a name.
std::variant<int, std::string> IdOrText(const std::string& arg) {
    if (const auto id = ParseWhole<int>(arg)) {
        return *id;
    }
    return arg;
}

std::string Text(const Json& screen) {
    return screen.contains("text") && screen["text"].is_string() ? screen["text"].get<std::string>()
                                                                 : std::string();
}

// Sends the input and prints the screen after it. The daemon checks it.
int Act(std::string_view verb, const link::DisplayInput& input) {
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(verb, client.error());
    }
    auto answer = client->Post("/api/input", Json(input));
    if (!answer) {
        return Failed(verb, answer.error());
    }
    // A tap on the Start screen starts a program.
    if (const auto started = answer->find("started");
        started != answer->end() && started->is_array()) {
        for (const Json& process : *started) {
            std::cout << "started " << process.value("program", "?") << " [pid "
                      << process.value("pid", 0L) << "]\n";
        }
    }
    std::cout << Text(*answer);
    if (!answer->value("handled", false)) {
        return Failed(verb, "the program did not come back in time; the screen may still change");
    }
    return kExitOk;
}

}  // namespace

int RunScreen(Args args) {
    const bool json = args.size() == 1 && args[0] == "--json";
    if (!args.empty() && !json) {
        return Usage(kScreenUsage);
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("screen", client.error());
    }
    auto screen = client->Get("/api/screen");
    if (!screen) {
        return Failed("screen", screen.error());
    }
    if (json) {
        std::cout << screen->dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        std::cout << Text(*screen);
    }
    return kExitOk;
}

int RunClick(Args args) {
    const auto id = args.size() == 1 ? ParseWhole<int>(args[0]) : std::nullopt;
    if (!id) {
        return Usage(kClickUsage);
    }
    return Act("click", link::ClickInput{*id});
}

int RunPick(Args args) {
    const auto id = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    const auto item = args.size() == 2 ? ParseWhole<int>(args[1]) : std::nullopt;
    if (!id || !item) {
        return Usage(kPickUsage);
    }
    return Act("pick", link::PickInput{*id, *item});
}

int RunType(Args args) {
    if (args.size() == 1) {
        return Act("type", link::TypeInput{std::nullopt, std::string(args[0])});
    }
    const auto id = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    if (!id) {
        return Usage(kTypeUsage);
    }
    return Act("type", link::TypeInput{*id, std::string(args[1])});
}

int RunMenu(Args args) {
    if (args.size() != 1 || args[0].empty()) {
        return Usage(kMenuUsage);
    }
    return Act("menu", link::MenuInput{IdOrText(args[0])});
}

int RunTap(Args args) {
    const auto x = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    const auto y = args.size() == 2 ? ParseWhole<int>(args[1]) : std::nullopt;
    if (!x || !y) {
        return Usage(kTapUsage);
    }
    return Act("tap", link::TapInput{*x, *y});
}

int RunAnswer(Args args) {
    if (args.size() != 1) {
        return Usage(kAnswerUsage);
    }
    return Act("answer", link::AnswerInput{IdOrText(args[0])});
}

int RunKey(Args args) {
    if (args.size() != 1) {
        return Usage(kKeyUsage);
    }
    return Act("key", link::KeyInput{std::string(args[0])});
}

int RunRotate(Args args) {
    if (!args.empty()) {
        return Usage(kRotateUsage);
    }
    return Act("rotate", link::RotateInput{});
}

}  // namespace handheld
