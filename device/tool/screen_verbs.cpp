/*
 * Implements the tool's screen verbs: each one builds its command line with VerbApp, parses the
 * words, connects to the daemon and then either prints GET /api/screen or posts one display input
 * to /api/input. The acting verbs share InputLine and Output, so each of them takes --quiet or
 * --json the same way, and all of them end in Act, which prints the answer and turns an input the
 * program did not handle into a failure. Replace, menu, tap and answer fetch the screen first with
 * the same client they then act through.
 */
#include "screen_verbs.h"

#include <unistd.h>

#include <iostream>

#include "daemon_client.h"
#include "platform/host/device_messages.h"
#include "platform/host/strings.h"
#include "screen_json.h"
#include "verb_parser.h"
#include "whole_number.h"

namespace handheld {
namespace {

using Json = nlohmann::json;
namespace link = platform::device_link;

// Prints the error on stderr with the verb as its prefix and returns kExitFailed, so a caller can
// return it directly.
int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

// Indents by two spaces, leaves non-ASCII text unescaped and replaces invalid UTF-8 instead of
// throwing, then adds a final newline.
std::string Dump(const Json& json) {
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// How an acting verb reports its success.
struct Output {
    bool quiet = false;
    bool json = false;
};

void AddOutputOptions(CLI::App& app, Output& output) {
    auto* quiet = app.add_flag("-q,--quiet", output.quiet, "print nothing on success");
    // With excludes, CLI rejects a command line that gives both --quiet and --json.
    app.add_flag("--json", output.json, "print the daemon's answer: the screen after it, as JSON")
        ->excludes(quiet);
}

// An acting verb's command line: its own words and options, and the output options.
struct InputLine {
    std::unique_ptr<CLI::App> app;
    Output output;

    // The output options are added before any of the verb's own words, which callers add later
    // through line.app.
    InputLine(std::string_view name, std::string_view usage, std::string_view summary)
        : app(VerbApp(name, usage, summary)) {
        AddOutputOptions(*app, output);
    }
};

// The screen shown now, for a verb that looks before it acts.
std::expected<Json, std::string> Screen(DaemonClient& client) {
    return client.Get("/api/screen");
}

// Sends the input; reports the screen after it as `output` asks. The daemon checks the input.
int Act(std::string_view verb, DaemonClient& client, const link::DisplayInput& input,
        const Output& output) {
    // The input is converted to JSON by its own conversion; a failed request ends the verb before
    // anything is printed.
    auto answer = client.Post("/api/input", Json(input));
    if (!answer) {
        return Failed(verb, answer.error());
    }
    // --json prints the whole answer even when stdout is not a terminal.
    if (output.json) {
        std::cout << Dump(*answer);
    } else if (!output.quiet && isatty(STDOUT_FILENO) == 1) {
        // A tap on the Start screen starts a program.
        if (const auto started = answer->find("started");
            started != answer->end() && started->is_array()) {
            // Each started process is printed as its program and pid, with "?" and 0 standing in
            // when a field is missing.
            for (const Json& process : *started) {
                std::cout << "started " << process.value("program", "?") << " [pid "
                          << process.value("pid", 0L) << "]\n";
            }
        }
        // TextOf yields "" when the answer has no text field, so nothing is printed then.
        std::cout << TextOf(*answer, "text");
    }
    // This check comes after the printing, so the screen is still shown when the verb fails; an
    // answer without "handled" counts as not handled.
    if (!answer->value("handled", false)) {
        return Failed(verb, "the program did not come back in time; the screen may still change");
    }
    return kExitOk;
}

// This overload opens its own client for the verbs that do not look at the screen before acting.
int Act(std::string_view verb, const link::DisplayInput& input, const Output& output) {
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(verb, client.error());
    }
    return Act(verb, *client, input, output);
}

// Replaces what edit `id` holds with `text`, as a person does: the tap puts the caret at its end,
// one Backspace per character takes the old text away.
int Replace(std::string_view verb, int id, const std::string& text, const Output& output) {
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed(verb, client.error());
    }
    auto screen = Screen(*client);
    if (!screen) {
        return Failed(verb, screen.error());
    }
    const Json* control = FindOnScreen(*screen, id);
    if (control == nullptr) {
        return Failed(verb, "the window in front has no control " + std::to_string(id));
    }
    // The old text is counted in UTF-16 units, not bytes: "héllo" is 6 bytes in UTF-8 but gets 5
    // Backspaces.
    const std::size_t shown = platform::Utf8ToUtf16(TextOf(*control, "text")).size();
    std::string typed(shown, '\b');
    typed += text;
    // The limit is checked against bytes, with each Backspace taking one byte: 10 shown characters
    // and "abc" make 13 bytes.
    if (typed.size() > link::kLongestTypedText) {
        return Failed(verb, "control " + std::to_string(id) + " holds " + std::to_string(shown) +
                                " characters: too many to take away and type " +
                                std::to_string(text.size()) + " bytes in one input");
    }
    // The input goes through the client that read the screen, so the count above matches what it
    // saw.
    return Act(verb, *client, link::TypeInput{id, typed}, output);
}

}  // namespace

// Only looks, so it builds a plain VerbApp without the output options, and its --json prints the
// screen itself.
int RunScreen(Args args) {
    auto app = VerbApp("screen", kScreenUsage, "What the device's screen shows");
    bool json = false;
    app->add_flag("--json", json, "the screen as JSON (device/daemon/API.md, GET /api/screen)");
    // When ParseVerb yields a code, the verb ends with it before connecting to the daemon.
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("screen", client.error());
    }
    auto screen = Screen(*client);
    if (!screen) {
        return Failed("screen", screen.error());
    }
    std::cout << (json ? Dump(*screen) : TextOf(*screen, "text"));
    return kExitOk;
}

int RunClick(Args args) {
    InputLine line("click", kClickUsage, "Tap the middle of control ID of the window in front");
    int id = 0;
    line.app->add_option("ID", id, "the control's id")->required()->check(kWholeNumber);
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    return Act("click", link::ClickInput{id}, line.output);
}

int RunPick(Args args) {
    InputLine line("pick", kPickUsage, "Choose item ITEM (from 0) of combo or list box ID");
    int id = 0;
    int item = 0;
    line.app->add_option("ID", id, "the combo or list box")->required()->check(kWholeNumber);
    line.app->add_option("ITEM", item, "the item, from 0")->required()->check(kWholeNumber);
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    return Act("pick", link::PickInput{id, item}, line.output);
}

int RunType(Args args) {
    InputLine line("type", kTypeUsage,
                   "Tap control ID and type TEXT into it (without ID: into whatever has the "
                   "focus)");
    std::vector<std::string> words;
    bool replace = false;
    line.app->add_flag("--replace", replace,
                       "take away what control ID holds first, as a person selects the text and "
                       "types over it");
    // One word is TEXT and two are ID TEXT, so words.back() is always the text.
    line.app->add_option("words", words, "[ID] TEXT")->required()->expected(1, 2);
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    std::optional<int> id;
    if (words.size() == 2) {
        // A first word that is not a whole number is a usage error, not text to type.
        id = ParseWhole<int>(words[0]);
        if (!id) {
            return UsageError(kTypeUsage, "not a control id: " + words[0]);
        }
    }
    if (replace) {
        if (!id) {
            return UsageError(kTypeUsage, "--replace needs the control's ID");
        }
        return Replace("type", *id, words.back(), line.output);
    }
    // Without an ID the optional stays empty, and the text goes to whatever has the focus.
    return Act("type", link::TypeInput{id, words.back()}, line.output);
}

int RunClear(Args args) {
    InputLine line("clear", kClearUsage, "Take away all the text control ID holds");
    int id = 0;
    line.app->add_option("ID", id, "the edit control")->required()->check(kWholeNumber);
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    // Clearing is replacing with nothing: the input holds only Backspaces.
    return Replace("clear", id, "", line.output);
}

int RunMenu(Args args) {
    InputLine line("menu", kMenuUsage,
                   "Choose a soft key or menu item by its label (any case, '&' left out) or its "
                   "command id");
    std::string choice;
    line.app->add_option("LABEL-OR-ID", choice, "the soft key or item")->required();
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    // An empty label is refused before any connection is made.
    if (choice.empty()) {
        return UsageError(kMenuUsage, "the label is empty");
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("menu", client.error());
    }
    auto screen = Screen(*client);
    if (!screen) {
        return Failed("menu", screen.error());
    }
    // A choice that parses as a whole number is only ever looked up as a command id, so an entry
    // labelled "2" cannot be chosen by that label.
    const auto id = ParseWhole<int>(choice);
    const auto match = id ? FindMenuCommand(*screen, *id) : FindMenuEntry(*screen, choice);
    if (!match) {
        std::cerr << "handheld menu: the screen has no soft key or menu item "
                  << (id ? "with id " + choice : "\"" + choice + "\"") << "; it has:\n"
                  << DescribeMenu(*screen);
        return kExitFailed;
    }
    // The shell finds the entry by its own label; a command by its id.
    const link::DisplayInput input = id ? link::MenuInput{*id} : link::MenuInput{match->text};
    return Act("menu", *client, input, line.output);
}

int RunTap(Args args) {
    InputLine line("tap", kTapUsage, "Tap the screen at pixel X, Y (from its top left corner)");
    int x = 0;
    int y = 0;
    line.app->add_option("X", x, "pixels from the left")->required()->check(kWholeNumber);
    line.app->add_option("Y", y, "pixels from the top")->required()->check(kWholeNumber);
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("tap", client.error());
    }
    auto screen = Screen(*client);
    if (!screen) {
        return Failed("tap", screen.error());
    }
    // The screen's size turns with it.
    const Json& shown = (*screen)["screen"];
    // A missing or non-object "screen" gives 0 x 0, and then every tap is refused as outside.
    const int width = shown.is_object() ? shown.value("width", 0) : 0;
    const int height = shown.is_object() ? shown.value("height", 0) : 0;
    // On a 240 x 320 screen x must be 0 to 239 and y 0 to 319; x = 240 is refused.
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return UsageError(kTapUsage, std::to_string(x) + ", " + std::to_string(y) +
                                         " is outside the screen (" + std::to_string(width) +
                                         " x " + std::to_string(height) + ")");
    }
    return Act("tap", *client, link::TapInput{x, y}, line.output);
}

int RunAnswer(Args args) {
    InputLine line("answer", kAnswerUsage,
                   "Press a button of the message box: by its label (any case, '&' left out), "
                   "its name or its id");
    std::string button;
    line.app->add_option("BUTTON", button, "the button")->required();
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    auto client = DaemonClient::Connect();
    if (!client) {
        return Failed("answer", client.error());
    }
    auto screen = Screen(*client);
    if (!screen) {
        return Failed("answer", screen.error());
    }
    // A numeric button is sent as an id at once, without looking for a message box.
    if (const auto id = ParseWhole<int>(button)) {
        return Act("answer", *client, link::AnswerInput{*id}, line.output);
    }
    const Json* box = FindMessageBox(*screen);
    if (box == nullptr) {
        return Failed("answer", "no message box is on the screen");
    }
    // Its buttons by their labels, then the platform's names for them (ok, cancel, ...).
    std::string buttons;
    if (const auto children = box->find("children");
        children != box->end() && children->is_array()) {
        for (const Json& child : *children) {
            // Only children whose kind is "button" are compared or listed.
            if (TextOf(child, "kind") != "button") {
                continue;
            }
            // Both sides go through LabelKey, so "&Retry" matches "retry" or "RETRY".
            if (LabelKey(TextOf(child, "text")) == LabelKey(button)) {
                return Act("answer", *client, link::AnswerInput{child.value("id", 0)}, line.output);
            }
            // Each non-matching button is collected as "label" (id N) for the failure message.
            buttons += std::string(buttons.empty() ? "" : ", ") + "\"" + TextOf(child, "text") +
                       "\" (id " + std::to_string(child.value("id", 0)) + ")";
        }
    }
    // A name the platform knows is sent as its lower-case key, even when no button label matched.
    if (link::FindButtonName(LabelKey(button))) {
        return Act("answer", *client, link::AnswerInput{LabelKey(button)}, line.output);
    }
    return Failed("answer", "the message box has no button \"" + button + "\"; it has " +
                                (buttons.empty() ? std::string("none") : buttons));
}

int RunKey(Args args) {
    InputLine line("key", kKeyUsage, "Press a key");
    std::string key;
    line.app->add_option("KEY", key, "the key")
        ->required()
        ->transform(CLI::IsMember({"enter", "escape", "tab", "backspace"}, CLI::ignore_case));
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    return Act("key", link::KeyInput{key}, line.output);
}

int RunRotate(Args args) {
    InputLine line("rotate", kRotateUsage, "Turn the screen (portrait, landscape)");
    if (auto done = ParseVerb(*line.app, args)) {
        return *done;
    }
    // Rotate takes no operands; each call sends the same empty input.
    return Act("rotate", link::RotateInput{}, line.output);
}

}  // namespace handheld
