#include "screen_verbs.h"

#include <iostream>

#include "daemon_client.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;

int Usage(std::string_view line) {
    std::cerr << "usage: handheld [--root DIR] " << line << "\n";
    return kExitUsage;
}

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

std::string Text(const Json& screen) {
    return screen.contains("text") && screen["text"].is_string() ? screen["text"].get<std::string>()
                                                                 : std::string();
}

// Sends the input and prints the screen after it.
int Act(std::string_view verb, const Json& input) {
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(verb, client.error());
    }
    auto answer = client->Post("/api/input", input);
    if (!answer) {
        return Failed(verb, answer.error());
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
    return Act("click", Json{{"kind", "click"}, {"id", *id}});
}

int RunPick(Args args) {
    const auto id = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    const auto item = args.size() == 2 ? ParseWhole<int>(args[1]) : std::nullopt;
    if (!id || !item) {
        return Usage(kPickUsage);
    }
    return Act("pick", Json{{"kind", "pick"}, {"id", *id}, {"item", *item}});
}

int RunType(Args args) {
    if (args.size() == 1) {
        return Act("type", Json{{"kind", "type"}, {"text", args[0]}});
    }
    const auto id = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    if (!id) {
        return Usage(kTypeUsage);
    }
    return Act("type", Json{{"kind", "type"}, {"id", *id}, {"text", args[1]}});
}

int RunMenu(Args args) {
    if (args.size() != 1 || args[0].empty()) {
        return Usage(kMenuUsage);
    }
    const auto id = ParseWhole<int>(args[0]);
    return Act("menu", Json{{"kind", "menu"}, {"item", id ? Json(*id) : Json(args[0])}});
}

int RunTap(Args args) {
    const auto x = args.size() == 2 ? ParseWhole<int>(args[0]) : std::nullopt;
    const auto y = args.size() == 2 ? ParseWhole<int>(args[1]) : std::nullopt;
    if (!x || !y) {
        return Usage(kTapUsage);
    }
    return Act("tap", Json{{"kind", "tap"}, {"x", *x}, {"y", *y}});
}

int RunAnswer(Args args) {
    if (args.size() != 1) {
        return Usage(kAnswerUsage);
    }
    const auto id = ParseWhole<int>(args[0]);
    return Act("answer", Json{{"kind", "answer"}, {"button", id ? Json(*id) : Json(args[0])}});
}

int RunKey(Args args) {
    if (args.size() != 1) {
        return Usage(kKeyUsage);
    }
    return Act("key", Json{{"kind", "key"}, {"key", args[0]}});
}

int RunRotate(Args args) {
    if (!args.empty()) {
        return Usage(kRotateUsage);
    }
    return Act("rotate", Json{{"kind", "rotate"}});
}

}  // namespace handheld
