/*
 * Is the tool's entry point and its verb table. RunTool reads only the tool's own options (--root,
 * -h/--help) up to the first plain word. It sets the device root, then finds the verb by name in
 * kVerbs and calls its run with the words after the name. Help and AllVerbs both walk the same
 * table, so its order is the order help lists the verbs.
 */
#include "verbs.h"

#include <CLI/CLI.hpp>
#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "platform/host/device_root.h"
#include "device_verbs.h"
#include "reg_verb.h"
#include "screen_verbs.h"
#include "setup_verbs.h"
#include "sms_verbs.h"
#include "call_verbs.h"
#include "contacts_verbs.h"

namespace handheld {
namespace {

constexpr std::string_view kToolUsage = "usage: handheld [--root DIR] VERB [ARGS]";

// Declared ahead of the table, because the table names Help and Help in turn walks the table.
int Help(Args);

// Lookup is a linear scan by exact name, and the first match wins, so a name should appear only
// once.
constexpr std::array kVerbs = {
    Verb{"help", "help", "show this text", Help},
    Verb{"boot", kBootUsage, "start the device (in the foreground, or --detach)", RunBoot},
    Verb{"stop", kStopUsage, "stop the running device", RunStop},
    Verb{"status", kStatusUsage, "whether the device runs, and where", RunStatus},
    Verb{"ps", kPsUsage, "the programs the device started, running and ended", RunPs},
    Verb{"install", kInstallUsage, "install the suite into the device", RunInstall},
    Verb{"uninstall", kUninstallUsage, "remove the suite from the device", RunUninstall},
    Verb{"provision", kProvisionUsage,
         "set the running device up through tarvel's first run on its screen (--force: again)",
         RunProvision},
    Verb{"run", kRunUsage, "start a program of the device, wait, exit with its exit code",
         RunProgram},
    Verb{"start", kStartUsage, "start a program of the device, print its process id, do not wait",
         StartProgram},
    Verb{"event", kEventUsage, "raise a platform event", RunEvent},
    Verb{"card", kCardUsage, "insert or remove the storage card (DSK1:)", RunCard},
    Verb{"device", kDeviceUsage, "add or remove a device", RunDevice},
    Verb{"radio", kRadioUsage, "switch the phone radio, name the operator", RunRadio},
    Verb{"clock", kClockUsage, "show or set the device clock", RunClock},
    Verb{"number", kNumberUsage, "show or set the phone line's own number", RunNumber},
    Verb{"owner", kOwnerUsage, "set the owner record of the control panel", RunOwner},
    Verb{"log", kLogUsage, "show the device log", RunLog},
    Verb{"screen", kScreenUsage, "what the device's screen shows (message boxes included)",
         RunScreen},
    Verb{"click", kClickUsage, "tap a control of the window in front", RunClick},
    Verb{"type", kTypeUsage,
         "tap a control and type into it (or type into the focus); --replace: over its text",
         RunType},
    Verb{"clear", kClearUsage, "take away the text a control holds", RunClear},
    Verb{"pick", kPickUsage, "choose item ITEM (from 0) of a combo or list box", RunPick},
    Verb{"menu", kMenuUsage, "choose a soft key or menu item", RunMenu},
    Verb{"tap", kTapUsage, "tap the screen at a pixel", RunTap},
    Verb{"answer", kAnswerUsage, "press a button of the message box in front", RunAnswer},
    Verb{"key", kKeyUsage, "press a key", RunKey},
    Verb{"rotate", kRotateUsage, "turn the screen", RunRotate},
    Verb{"sms", kSmsUsage, "receive a message, show the outbox and inbox, build a secure request",
         RunSms},
    Verb{"call", kCallUsage, "ring the device with an incoming call, show the call log", RunCall},
    Verb{"contacts", kContactsUsage, "list, add, edit and remove the device's contacts",
         RunContacts},
    Verb{"reg", kRegUsage, "read, change, export and import the device's registry", RunReg},
};

int Help(Args) {
    std::cout
        << "handheld: the emulated handheld's front door\n\n"
        << kToolUsage
        << "\n\n"
           "The device lives in DIR (default: $HANDHELD_ROOT, else ~/.local/share/handheld).\n"
           "Every verb says more with --help (handheld VERB --help).\n\n"
           "verbs:\n";
    // Each verb prints as two lines: its usage line, then its summary indented below it.
    for (const Verb& verb : kVerbs) {
        std::cout << "  " << verb.usage << "\n      " << verb.summary << "\n";
    }
    return kExitOk;
}

}  // namespace

std::span<const Verb> AllVerbs() {
    // The span points into the constexpr array, which lives for the whole program.
    return kVerbs;
}

int RunTool(Args args) {
    // The tool's own options come before the verb; the verb reads the rest.
    CLI::App app{"handheld: the emulated handheld's front door", "handheld"};
    // Removes CLI11's own help flag, so that -h/--help below is an ordinary flag and the tool
    // prints its own help text.
    app.set_help_flag();
    // Stops option parsing at the first plain word, leaving the verb and everything after it in
    // remaining(). A verb's own options such as --json are therefore never read here.
    app.prefix_command();
    std::string root;
    bool help = false;
    app.add_option("--root", root, "the device's folder");
    app.add_flag("-h,--help", help);
    // Reversed, as ParseVerb does, because CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::ParseError& error) {
        std::cerr << "handheld: " << error.what() << "\n" << kToolUsage << "\n";
        return kExitUsage;
    }
    if (help) {
        return Help({});
    }
    // Counted rather than tested for emptiness, so an explicit --root is applied even when its
    // value is empty.
    if (app.count("--root") > 0) {
        platform::SetDeviceRoot(root);
    }
    const std::vector<std::string> rest = app.remaining();
    // With no verb, the tool prints the help text but still exits 2, as for any bad arguments.
    if (rest.empty()) {
        Help({});
        return kExitUsage;
    }
    // A leftover word starting with '-' is an option the tool does not take. It is reported as an
    // unknown option rather than an unknown verb.
    if (rest.front().starts_with("-")) {
        std::cerr << "handheld: unknown option " << rest.front() << "\n" << kToolUsage << "\n";
        return kExitUsage;
    }
    for (const Verb& verb : kVerbs) {
        if (verb.name == rest.front()) {
            // For example, "handheld --root d sms inbox" leaves rest as {"sms", "inbox"}, and
            // RunSms gets {"inbox"}. The span points into rest, which outlives the call.
            return verb.run(Args(rest).subspan(1));
        }
    }
    std::cerr << "handheld: unknown verb '" << rest.front() << "' (try: handheld help)\n";
    return kExitUsage;
}

}  // namespace handheld
