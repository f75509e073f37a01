#include "setup_verbs.h"

#include <iostream>
#include <optional>
#include <vector>

#include "daemon_client.h"
#include "first_run_driver.h"
#include "platform/host/device_messages.h"
#include "platform/host/device_root.h"
#include "platform/host/phone.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "reg_tree.h"
#include "verb_parser.h"

namespace handheld {
namespace {

namespace fs = std::filesystem;

// The suite's settings store. The configuration program begins its first run while it is missing,
// so a device that has it is set up.
const reg::KeyPath kSuiteStore{HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel"};
// The longest entry typed: an input carries at most kLongestTypedText, and the Backspaces that
// clear a field before it is typed into take room too.
constexpr std::size_t kLongestEntry = platform::device_link::kLongestTypedText / 2;

int Failed(std::string_view verb, const std::string& message) {
    std::cerr << "handheld " << verb << ": " << message << "\n";
    return kExitFailed;
}

bool StoreExists() {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(kSuiteStore.root, kSuiteStore.sub_key.c_str(), 0, KEY_READ, &handle) !=
        ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(handle);
    return true;
}

// Why `text` cannot be typed on the device's screen as it is, if it cannot: a control character
// would be a key (Enter, Escape, Tab, Backspace) or nothing, and an input carries so much text.
std::optional<std::string> Untypable(std::string_view what, const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::string(what) +
                   " cannot be typed on the device: it holds a control character";
        }
    }
    if (text.size() > kLongestEntry) {
        return std::string(what) + " cannot be typed on the device: it is longer than " +
               std::to_string(kLongestEntry) + " bytes";
    }
    return std::nullopt;
}

// What provision changed before the first run, put back when the run fails before it wrote
// anything.
struct Undo {
    std::optional<std::u16string> own_number;
    std::optional<std::vector<reg::SavedKey>> store;

    std::string Apply() const {
        std::string problems;
        if (store && reg::RestoreTree(*store) != ERROR_SUCCESS) {
            problems += "; the settings store could not be put back";
        }
        if (own_number && !platform::phone::SetOwnNumber(*own_number)) {
            problems += "; the line's own number could not be put back";
        }
        return problems;
    }
};

}  // namespace

int RunProvision(Args args) {
    auto app = VerbApp("provision", kProvisionUsage,
                       "Set the running device up through tarvel's first run on its screen");
    std::string password, name, email;
    std::optional<std::string> phone;
    bool force = false;
    app->add_option("--password", password, "the owner's password")->required();
    app->add_option("--owner-name", name, "the owner's name")->required();
    app->add_option("--owner-email", email, "the owner's e-mail address")->required();
    app->add_option("--phone", phone, "the line's own number, set first");
    app->add_flag("--force", force,
                  "set up a device that is set up already: its settings store goes first");
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    // What the pages accept is theirs to say; the tool refuses only what it cannot type.
    for (const auto& [what, text] :
         {std::pair{"the password", password}, std::pair{"the owner name", name},
          std::pair{"the e-mail address", email}}) {
        if (auto problem = Untypable(what, text)) {
            return Failed("provision", *problem);
        }
    }
    auto device = DaemonClient::Connect();
    if (!device) {
        return Failed("provision", device.error() +
                                       "; provision goes through tarvel's first run on the "
                                       "running device's screen");
    }
    if (auto hive = platform::registry::CheckHive(); !hive) {
        return Failed("provision", hive.error());
    }
    const bool set_up = StoreExists();
    if (set_up && !force) {
        return Failed("provision", "the device in " + platform::DeviceRoot().string() +
                                       " is already set up (tarvel opens on its main settings "
                                       "dialog); --force removes the suite's settings store and "
                                       "runs the first run again");
    }

    Undo undo;
    if (phone) {
        auto previous = platform::phone::OwnNumber();
        if (!previous) {
            return Failed("provision", previous.error());
        }
        if (auto set = platform::phone::SetOwnNumber(platform::Utf8ToUtf16(*phone)); !set) {
            return Failed("provision", set.error());
        }
        undo.own_number = *previous;
    }
    if (set_up) {
        std::vector<reg::SavedKey> saved;
        LONG rc = reg::SaveTree(kSuiteStore, saved);
        if (rc == ERROR_SUCCESS) {
            rc = RegDeleteKeyW(kSuiteStore.root, kSuiteStore.sub_key.c_str());
        }
        if (rc != ERROR_SUCCESS) {
            return Failed("provision", "cannot remove the suite's settings store (registry error " +
                                           std::to_string(rc) + ")" + undo.Apply());
        }
        undo.store = std::move(saved);
    }

    auto done = DriveFirstRun(*device, FirstRunEntries{password, name, email});
    if (!done) {
        if (done.error().completed) {
            return Failed("provision", done.error().message);
        }
        const std::string problems = undo.Apply();
        return Failed("provision", done.error().message +
                                       (problems.empty() ? "; nothing was written" : problems));
    }
    std::cout << "provisioned " << platform::DeviceRoot().string() << " through tarvel's first run"
              << " (tarvel.exe [pid " << done->pid << "], exit 0): owner " << name << " <" << email
              << ">, the device page showed the number \"" << done->phone_shown << "\"\n";
    return kExitOk;
}

}  // namespace handheld
