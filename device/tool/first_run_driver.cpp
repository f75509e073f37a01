#include "first_run_driver.h"

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/host/device_messages.h"
#include "platform/host/strings.h"
#include "screen_json.h"

namespace handheld {
namespace {

using Json = nlohmann::json;
namespace link = platform::device_link;
using Clock = std::chrono::steady_clock;

constexpr char kProgram[] = "tarvel.exe";

// How long a page may take to come up, how often the screen is looked at meanwhile, and how long
// tarvel may take to end once it was closed.
constexpr auto kPageTimeout = std::chrono::seconds(15);
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr int kEndWaitMs = 10000;
// Message boxes and pages closed, at most, while abandoning the first run.
constexpr int kMostCloseSteps = 40;

// A page of tarvel: its dialog template and what this text calls it.
struct Page {
    int template_id;
    const char* name;
};
constexpr Page kWelcome{123, "welcome page"};
constexpr Page kSetPassword{119, "set-password page"};
constexpr Page kReconfirm{124, "reconfirm page"};
constexpr Page kDevicePage{107, "device page"};
constexpr Page kOwnerPage{120, "owner page"};
constexpr Page kMainDialog{105, "main settings dialog"};
constexpr Page kPages[] = {kWelcome,    kSetPassword, kReconfirm,
                           kDevicePage, kOwnerPage,   kMainDialog};

// The pages' controls the first run types into or reads.
constexpr int kPasswordEdit = 1123;
constexpr int kReconfirmEdit = 1128;
constexpr int kDeviceNumber = 1111;
constexpr int kOwnerNameEdit = 1142;
constexpr int kOwnerEmailEdit = 1143;

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string PageName(int template_id) {
    for (const Page& page : kPages) {
        if (page.template_id == template_id) {
            return std::string(page.name) + " (template " + std::to_string(template_id) + ")";
        }
    }
    return "dialog template " + std::to_string(template_id);
}

std::string Text(const Json& node, const char* field) {
    return TextOf(node, field);
}

std::size_t Units(const std::string& utf8) {
    return platform::Utf8ToUtf16(utf8).size();
}

// What the screen shows in front: a page or a message box of tarvel, or anything else.
struct View {
    enum Kind { kPage, kBox, kElsewhere } kind = kElsewhere;
    int template_id = 0;
    Json window;  // tarvel's page in front, or its message box
    std::string described;

    bool Shows(const Page& page) const { return kind == kPage && template_id == page.template_id; }
};

View Look(const Json& screen, long pid) {
    View view;
    const Json* windows = nullptr;
    if (const auto s = screen.find("screen"); s != screen.end() && s->is_object()) {
        if (const auto w = s->find("windows"); w != s->end() && w->is_array() && !w->empty()) {
            windows = &*w;
        }
    }
    const bool tarvel = screen.value("pid", Json()).is_number() && screen["pid"] == pid;
    if (!tarvel || windows == nullptr) {
        const Json program = screen.value("program", Json());
        view.described = program.is_string() ? program.get<std::string>() + " is in front"
                                             : "the Start screen is in front";
        return view;
    }
    // A message box is the program's answer wherever it stands: one shown without an owner can
    // end up behind the page that brought it up.
    view.window = windows->front();
    for (const Json& window : *windows) {
        if (Text(window, "kind") == "messagebox") {
            view.window = window;
            break;
        }
    }
    const std::string kind = Text(view.window, "kind");
    if (kind == "messagebox") {
        view.kind = View::kBox;
        view.described = "the message box " + Quoted(Text(view.window, "text")) + ": " +
                         Quoted(Text(view.window, "message"));
    } else if (kind == "dialog" && view.window.value("template_id", 0) != 0) {
        view.kind = View::kPage;
        view.template_id = view.window.value("template_id", 0);
        view.described = "tarvel shows its " + PageName(view.template_id);
    } else {
        view.described = "tarvel shows a window \"" + Text(view.window, "text") + "\"";
    }
    return view;
}

bool HasSoftKey(const Json& screen, const std::string& label) {
    const Json keys = screen.value("screen", Json::object())
                          .value("menu_bar", Json::object())
                          .value("soft_keys", Json::array());
    for (const Json& key : keys) {
        if (key.is_object() && Text(key, "text") == label) {
            return true;
        }
    }
    return false;
}

class FirstRun {
  public:
    FirstRun(DaemonClient& device, const FirstRunEntries& entries)
        : device_(device), entries_(entries) {}

    std::expected<FirstRunDone, FirstRunFailure> Go() {
        auto done = Pages();
        if (!done) {
            return std::unexpected(FirstRunFailure{done.error() + Close(), completed_});
        }
        return *done;
    }

  private:
    using Step = std::expected<void, std::string>;

    // The tarvel an installation's Install_Exit started and waits for, when one does: its first
    // run is the one to go through (the installation is done when it ends well).
    std::expected<bool, std::string> FindInstallersTarvel() {
        auto job = device_.Get("/api/setup");
        if (!job) {
            return std::unexpected("cannot ask the device's installer: " + job.error());
        }
        if (job->value("state", "") != "waiting" || job->value("hook", "") != "Install_Exit") {
            return false;
        }
        const auto deadline = Clock::now() + kPageTimeout;
        while (Clock::now() < deadline) {
            auto screen = device_.Get("/api/screen");
            if (!screen) {
                return std::unexpected("cannot read the screen: " + screen.error());
            }
            if (screen->value("program", Json()) == kProgram && (*screen)["pid"].is_number()) {
                pid_ = (*screen)["pid"].get<long>();
                installing_ = true;
                return true;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
        return std::unexpected("the installation's Install_Exit waits, but " +
                               std::string(kProgram) + " did not come up on the screen");
    }

    std::expected<FirstRunDone, std::string> Pages() {
        auto installing = FindInstallersTarvel();
        if (!installing) {
            return std::unexpected(installing.error());
        }
        if (!*installing) {
            auto started = device_.Post("/api/run", Json{{"program", kProgram}, {"args", ""}});
            if (!started) {
                return std::unexpected("cannot start " + std::string(kProgram) + ": " +
                                       started.error());
            }
            const Json list = started->value("started", Json());
            if (!list.is_array() || list.empty() || !list[0].is_object()) {
                return std::unexpected("the device started no " + std::string(kProgram));
            }
            id_ = list[0].value("id", 0ULL);
            pid_ = list[0].value("pid", 0L);
        }

        FirstRunDone done{pid_, ""};
        const std::function<Step()> steps[] = {
            [&] { return Expect(kWelcome, std::string(kProgram) + " did not open on its"); },
            [&] { return Choose(kWelcome, "Start Here", kSetPassword); },
            [&] { return TypePassword(kSetPassword, kPasswordEdit); },
            [&] { return Choose(kSetPassword, "Next", kReconfirm); },
            [&] { return TypePassword(kReconfirm, kReconfirmEdit); },
            [&] { return Choose(kReconfirm, "Next", kDevicePage); },
            [&] {
                if (const Json* number = FindControl(view_.window, kDeviceNumber)) {
                    done.phone_shown = Text(*number, "text");
                }
                return Step();
            },
            [&] { return Choose(kDevicePage, "Next", kOwnerPage); },
            [&] { return Replace(kOwnerPage, kOwnerNameEdit, "name", entries_.owner_name); },
            [&] { return Replace(kOwnerPage, kOwnerEmailEdit, "e-mail", entries_.owner_email); },
            [&] { return Choose(kOwnerPage, "Done", kMainDialog); },
        };
        for (const auto& step : steps) {
            if (auto stepped = step(); !stepped) {
                return std::unexpected(stepped.error());
            }
        }
        completed_ = true;
        // The title bar's close and Escape both end tarvel from its main dialog.
        if (auto sent = Send(link::KeyInput{"escape"}); !sent) {
            return std::unexpected("cannot close the main settings dialog: " + sent.error());
        }
        const auto code = ExitCode(kEndWaitMs);
        if (!code) {
            return std::unexpected(std::string(kProgram) +
                                   " did not end when its main settings dialog was closed");
        }
        if (*code != 0) {
            return std::unexpected(std::string(kProgram) + " ended with exit code " +
                                   std::to_string(*code));
        }
        ended_ = true;
        return done;
    }

    // Waits until tarvel shows `page`; the error names the page and what came instead.
    Step Expect(const Page& page, const std::string& context) {
        const auto deadline = Clock::now() + kPageTimeout;
        while (true) {
            auto screen = device_.Get("/api/screen");
            if (!screen) {
                return std::unexpected("cannot read the screen: " + screen.error());
            }
            view_ = Look(*screen, pid_);
            if (view_.Shows(page)) {
                return {};
            }
            if (view_.kind == View::kBox) {
                return std::unexpected(context + " " + PageName(page.template_id) + ": it showed " +
                                       view_.described);
            }
            if (const auto code = ExitCode(0)) {
                ended_ = true;
                return std::unexpected(context + " " + PageName(page.template_id) + ": " +
                                       kProgram + " ended with exit code " + std::to_string(*code));
            }
            if (Clock::now() > deadline) {
                return std::unexpected(context + " " + PageName(page.template_id) + ": " +
                                       view_.described);
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    }

    // Sends one input to the program in front and keeps the screen it shows after it.
    Step Send(const link::DisplayInput& input) {
        auto answer = device_.Post("/api/input", Json(input));
        if (!answer) {
            return std::unexpected(answer.error());
        }
        view_ = Look(*answer, pid_);
        return {};
    }

    // A soft key of `page`, which must lead to `next`.
    Step Choose(const Page& page, const std::string& label, const Page& next) {
        if (auto sent = Send(link::MenuInput{label}); !sent) {
            return std::unexpected("cannot choose " + Quoted(label) + " on the " + page.name +
                                   ": " + sent.error());
        }
        return Expect(next, Quoted(label) + " on the " + page.name + " did not lead to the");
    }

    // Types into control `id` of `page`; a message box coming up is the page's answer.
    Step TypeInto(const Page& page, int id, const std::string& field, const std::string& text) {
        const link::DisplayInput input = text.empty()
                                             ? link::DisplayInput{link::ClickInput{id}}
                                             : link::DisplayInput{link::TypeInput{id, text}};
        if (auto sent = Send(input); !sent) {
            return std::unexpected("cannot type into the " + std::string(page.name) + "'s " +
                                   field + " field (control " + std::to_string(id) +
                                   "): " + sent.error());
        }
        if (view_.kind == View::kBox) {
            return std::unexpected("typing the " + field + " on the " + page.name + " brought up " +
                                   view_.described);
        }
        if (!view_.Shows(page)) {
            return std::unexpected("typing the " + field + " on the " + page.name +
                                   " left it: " + view_.described);
        }
        return {};
    }

    // The password, on either password page; a password field shows one mark per character.
    Step TypePassword(const Page& page, int id) {
        if (auto sent = TypeInto(page, id, "password", entries_.password); !sent) {
            return sent;
        }
        const Json* edit = FindControl(view_.window, id);
        const std::size_t shown = edit != nullptr ? Units(Text(*edit, "text")) : 0;
        const std::size_t typed = Units(entries_.password);
        if (shown != typed) {
            return std::unexpected("the " + std::string(page.name) + "'s password field took " +
                                   std::to_string(shown) + " of the " + std::to_string(typed) +
                                   " characters typed");
        }
        return {};
    }

    // Replaces what an edit of `page` holds (the caret goes to its end on the tap; one Backspace
    // per character) with `text`, which it must then show.
    Step Replace(const Page& page, int id, const std::string& field, const std::string& text) {
        const Json* edit = FindControl(view_.window, id);
        if (edit == nullptr) {
            return std::unexpected("the " + std::string(page.name) + " has no " + field +
                                   " field (control " + std::to_string(id) + ")");
        }
        const std::string typed = std::string(Units(Text(*edit, "text")), '\b') + text;
        if (auto sent = TypeInto(page, id, field, typed); !sent) {
            return sent;
        }
        const Json* after = FindControl(view_.window, id);
        const std::string shown = after != nullptr ? Text(*after, "text") : std::string();
        if (shown != text) {
            return std::unexpected("the " + std::string(page.name) + "'s " + field +
                                   " field took " + Quoted(shown) + " of " + Quoted(text));
        }
        return {};
    }

    // Tarvel's exit code once it has ended, waiting up to `wait_ms`.
    std::optional<long> ExitCode(int wait_ms) {
        if (installing_) {
            // The installer waits for it: the installation's end is tarvel's (done on exit 0).
            auto job = device_.Get("/api/setup?wait=" + std::to_string(wait_ms));
            if (!job || job->value("state", "") == "waiting") {
                return std::nullopt;
            }
            return job->value("state", "") == "done" ? 0L : 1L;
        }
        auto process = device_.Get("/api/processes/" + std::to_string(id_) +
                                   "?wait=" + std::to_string(wait_ms));
        if (!process || !(*process)["exit_code"].is_number()) {
            return std::nullopt;
        }
        return (*process)["exit_code"].get<long>();
    }

    // Closes tarvel as a person abandons the first run: OK on its message boxes, Escape on its
    // pages, until it ends. Says what became of it.
    std::string Close() {
        if (ended_ || (id_ == 0 && !installing_)) {
            return "";
        }
        for (int i = 0; i < kMostCloseSteps && !ExitCode(0); ++i) {
            auto screen = device_.Get("/api/screen");
            if (!screen) {
                break;
            }
            view_ = Look(*screen, pid_);
            // A box that is not in front cannot be answered; Escape then goes to the page.
            if (view_.kind == View::kBox && Send(link::AnswerInput{std::string("ok")})) {
                continue;
            }
            const bool cancel = HasSoftKey(*screen, "Cancel");
            if (view_.kind == View::kElsewhere) {
                // Its window is gone: it may be ending (slowly on a loaded machine), or it left
                // something else in front that this cannot close.
                if (ExitCode(kEndWaitMs)) {
                    break;
                }
                return "; " + std::string(kProgram) + " [pid " + std::to_string(pid_) +
                       "] still runs (" + view_.described + "): close it on the device's screen";
            }
            // The page's Cancel reaches it even while a box of its own stands behind it.
            cancel ? Send(link::MenuInput{std::string("Cancel")}) : Send(link::KeyInput{"escape"});
        }
        const auto code = ExitCode(kEndWaitMs);
        if (!code) {
            return "; " + std::string(kProgram) + " [pid " + std::to_string(pid_) +
                   "] did not end when closed";
        }
        return "; " + std::string(kProgram) + " was closed (exit code " + std::to_string(*code) +
               ")" + (completed_ ? "" : ", the first run abandoned");
    }

    DaemonClient& device_;
    const FirstRunEntries& entries_;
    unsigned long long id_ = 0;
    long pid_ = 0;
    View view_;
    bool completed_ = false;
    bool ended_ = false;
    bool installing_ = false;  // tarvel is the one the installation's Install_Exit waits for
};

}  // namespace

std::expected<FirstRunDone, FirstRunFailure> DriveFirstRun(DaemonClient& device,
                                                           const FirstRunEntries& entries) {
    return FirstRun(device, entries).Go();
}

}  // namespace handheld
