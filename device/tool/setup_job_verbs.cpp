// `install` and `uninstall`: the device's installer runs on a thread of the running device's
// daemon, because the suite's setup library waits there for a person (tarvel's first run, the
// uninstall password dialog). The tool returns once the hook has been called and says what the
// screen now asks for; --wait follows the job to its end. Without a running device the installer
// runs in the tool, as it always did.
#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "daemon_client.h"
#include "installer.h"
#include "platform/host/device_messages.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"
#include "setup_verbs.h"
#include "verb_parser.h"

namespace handheld {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
namespace link = platform::device_link;
using Clock = std::chrono::steady_clock;

// How long tarvel may take to come up on the screen once a hook started it, and how long a job's
// end is waited for in one request.
constexpr auto kScreenTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr int kLongestWaitMs = 20000;
constexpr char kTarvel[] = "tarvel.exe";
constexpr int kUninstallTemplate = 138;
constexpr int kUninstallPasswordEdit = 1306;

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

std::string Text(const Json& node, const char* field) {
    const auto it = node.find(field);
    return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Tarvel's window in front (its message box first), or null when tarvel is not in front.
const Json* TarvelWindow(const Json& screen) {
    if (Text(screen, "program") != kTarvel) {
        return nullptr;
    }
    const Json* windows = nullptr;
    if (const auto s = screen.find("screen"); s != screen.end() && s->is_object()) {
        if (const auto w = s->find("windows"); w != s->end() && w->is_array() && !w->empty()) {
            windows = &*w;
        }
    }
    if (windows == nullptr) {
        return nullptr;
    }
    for (const Json& window : *windows) {
        if (Text(window, "kind") == "messagebox") {
            return &window;
        }
    }
    return &windows->front();
}

std::string Describe(const Json& window) {
    if (Text(window, "kind") == "messagebox") {
        return "tarvel's message box \"" + Text(window, "text") + "\": \"" +
               Text(window, "message") + "\"";
    }
    const int id = window.value("template_id", 0);
    const std::string name = id == 123                  ? "its first run's welcome page"
                             : id == kUninstallTemplate ? "its uninstall password dialog"
                                                        : "a dialog";
    return "tarvel shows " + name + " (template " + std::to_string(id) + ")";
}

// Waits (bounded) for tarvel's window to come up while the job waits; nullopt once the job ended.
std::optional<Json> WaitForTarvel(DaemonClient& device, std::string* error) {
    const auto deadline = Clock::now() + kScreenTimeout;
    while (Clock::now() < deadline) {
        auto job = device.Get("/api/setup");
        if (!job) {
            *error = job.error();
            return std::nullopt;
        }
        if (Text(*job, "state") != "waiting") {
            return std::nullopt;
        }
        auto screen = device.Get("/api/screen");
        if (!screen) {
            *error = screen.error();
            return std::nullopt;
        }
        if (const Json* window = TarvelWindow(*screen)) {
            return *window;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    *error = "tarvel did not come up on the device's screen";
    return std::nullopt;
}

// Follows a job to its end.
std::expected<Json, std::string> WaitForEnd(DaemonClient& device) {
    while (true) {
        auto job = device.Get("/api/setup?wait=" + std::to_string(kLongestWaitMs));
        if (!job) {
            return std::unexpected(job.error());
        }
        if (Text(*job, "state") != "waiting" && Text(*job, "state") != "starting") {
            return *job;
        }
    }
}

int Ended(std::string_view verb, const Json& job) {
    const std::string state = Text(job, "state");
    if (state == "failed") {
        return Failed(verb, Text(job, "message"));
    }
    std::cout << Text(job, "message")
              << (job.value("hooks", false) ? "" : " (no setup library: no hooks)") << "\n";
    return state == "done" ? kExitOk : kExitFailed;
}

// What a started job came to: its end, or (while its hook waits) what the screen asks for.
int Follow(std::string_view verb, DaemonClient& device, const Json& job, bool wait) {
    if (Text(job, "state") != "waiting") {
        return Ended(verb, job);
    }
    std::string error;
    const std::optional<Json> window = WaitForTarvel(device, &error);
    if (!window && !error.empty()) {
        return Failed(verb, error);
    }
    if (window) {
        std::cout << Text(job, "hook") << " waits: " << Describe(*window) << "\n";
    }
    if (!wait && window) {
        return kExitOk;
    }
    auto end = WaitForEnd(device);
    if (!end) {
        return Failed(verb, end.error());
    }
    return Ended(verb, *end);
}

// Types `password` into tarvel's uninstall password dialog and confirms it: the removal's end, or
// the dialog's answer when it refused the password.
int ConfirmRemoval(DaemonClient& device, const std::string& password) {
    std::string error;
    const std::optional<Json> window = WaitForTarvel(device, &error);
    if (!window) {
        if (!error.empty()) {
            return Failed("uninstall", error);
        }
        auto end = WaitForEnd(device);
        return end ? Ended("uninstall", *end) : Failed("uninstall", end.error());
    }
    if (window->value("template_id", 0) != kUninstallTemplate) {
        return Failed("uninstall",
                      "the uninstall password dialog is not in front: " + Describe(*window));
    }
    // Whatever the field holds already goes first (one Backspace per character).
    std::size_t held = 0;
    if (const auto children = window->find("children"); children != window->end()) {
        for (const Json& child : *children) {
            if (child.value("id", 0) == kUninstallPasswordEdit) {
                held = platform::Utf8ToUtf16(Text(child, "text")).size();
            }
        }
    }
    const link::DisplayInput typed =
        link::TypeInput{kUninstallPasswordEdit, std::string(held, '\b') + password};
    if (auto sent = device.Post("/api/input", Json(typed)); !sent) {
        return Failed("uninstall", "cannot type the password: " + sent.error());
    }
    auto answer = device.Post("/api/input", Json(link::DisplayInput{link::MenuInput{"OK"}}));
    if (!answer) {
        return Failed("uninstall", "cannot choose OK: " + answer.error());
    }
    if (const Json* shown = TarvelWindow(*answer);
        shown != nullptr && Text(*shown, "kind") == "messagebox") {
        const std::string said = Describe(*shown);
        device.Post("/api/input", Json(link::DisplayInput{link::AnswerInput{"ok"}}));
        return Failed("uninstall", "the password was refused (" + said +
                                       "); the uninstall password dialog still waits");
    }
    auto end = WaitForEnd(device);
    return end ? Ended("uninstall", *end) : Failed("uninstall", end.error());
}

}  // namespace

int RunInstall(Args args) {
    auto app = VerbApp("install", kInstallUsage,
                       "Install the suite into the device; with the device running, its setup "
                       "library runs tarvel's first run on the screen");
    std::string from = HANDHELD_PROGRAM_DIR;
    bool wait = false;
    app->add_option("--from", from, "the folder of the suite's programs (default: this build's)");
    app->add_flag("--wait", wait, "follow the installation to its end");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    const fs::path source = from;
    auto device = DaemonClient::Connect();
    if (!device) {
        // The setup library's Install_Exit waits for tarvel's first run on a screen: without a
        // device there is none, and the tool would wait for ever.
        if (fs::exists(source / daemon::kSetupLibrary)) {
            return Failed("install", device.error() +
                                         "; the suite's setup library runs tarvel's "
                                         "first run on the running device's screen");
        }
        auto outcome = daemon::InstallSuite(source);
        if (!outcome) {
            return Failed("install", outcome.error());
        }
        std::cout << outcome->message << (outcome->hooks ? "" : " (no setup library: no hooks)")
                  << "\n";
        return outcome->done ? kExitOk : kExitFailed;
    }
    // An installation that already waits for its first run is the one followed.
    auto latest = device->Get("/api/setup");
    if (!latest) {
        return Failed("install", latest.error());
    }
    if (Text(*latest, "state") == "waiting" && Text(*latest, "kind") == "install") {
        return Follow("install", *device, *latest, wait);
    }
    auto job = device->Post("/api/install", Json{{"from", fs::absolute(source).string()}});
    if (!job) {
        return Failed("install", job.error());
    }
    return Follow("install", *device, *job, wait);
}

int RunUninstall(Args args) {
    auto app = VerbApp("uninstall", kUninstallUsage,
                       "Remove the suite from the device; its setup library asks for the "
                       "password on the screen");
    bool wait = false;
    std::optional<std::string> password;
    app->add_option("--password", password, "type this password into the uninstall dialog");
    app->add_flag("--wait", wait, "follow the removal to its end");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    auto device = DaemonClient::Connect();
    if (!device) {
        if (password) {
            return Failed("uninstall", device.error() +
                                           "; the password goes into tarvel's "
                                           "dialog on the running device's screen");
        }
        if (fs::exists(platform::ProgramFolder() / daemon::kSetupLibrary)) {
            return Failed("uninstall", device.error() +
                                           "; the suite's setup library asks for the "
                                           "password on the running device's screen");
        }
        auto outcome = daemon::UninstallSuite();
        if (!outcome) {
            return Failed("uninstall", outcome.error());
        }
        std::cout << outcome->message << (outcome->hooks ? "" : " (no setup library: no hooks)")
                  << "\n";
        return outcome->done ? kExitOk : kExitFailed;
    }
    // A removal that already waits for its password is the one confirmed.
    auto latest = device->Get("/api/setup");
    if (!latest) {
        return Failed("uninstall", latest.error());
    }
    const bool waiting =
        Text(*latest, "state") == "waiting" && Text(*latest, "kind") == "uninstall";
    if (!waiting) {
        auto job = device->Post("/api/uninstall", Json::object());
        if (!job) {
            return Failed("uninstall", job.error());
        }
        if (!password || Text(*job, "state") != "waiting") {
            return Follow("uninstall", *device, *job, wait);
        }
    } else if (!password) {
        return Follow("uninstall", *device, *latest, wait);
    }
    return ConfirmRemoval(*device, *password);
}

}  // namespace handheld
