#include "verbs.h"

#include <array>
#include <iostream>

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

int Help(Args);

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
    Verb{"type", kTypeUsage, "tap a control and type into it (or type into the focus)", RunType},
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
           "usage: handheld [--root DIR] VERB [ARGS]\n\n"
           "The device lives in DIR (default: $HANDHELD_ROOT, else ~/.local/share/handheld).\n\n"
           "verbs:\n";
    for (const Verb& verb : kVerbs) {
        std::cout << "  " << verb.usage << "\n      " << verb.summary << "\n";
    }
    return kExitOk;
}

}  // namespace

std::span<const Verb> AllVerbs() {
    return kVerbs;
}

int RunTool(Args args) {
    while (!args.empty() && args.front().starts_with("--")) {
        if (args.front() == "--root" && args.size() >= 2) {
            platform::SetDeviceRoot(args[1]);
            args = args.subspan(2);
        } else if (args.front().starts_with("--root=")) {
            platform::SetDeviceRoot(args.front().substr(7));
            args = args.subspan(1);
        } else if (args.front() == "--help") {
            return Help(args);
        } else {
            std::cerr << "handheld: unknown option " << args.front() << "\n";
            std::cerr << "usage: handheld [--root DIR] VERB [ARGS]\n";
            return kExitUsage;
        }
    }
    if (args.empty()) {
        Help(args);
        return kExitUsage;
    }
    for (const Verb& verb : kVerbs) {
        if (verb.name == args.front()) {
            return verb.run(args.subspan(1));
        }
    }
    std::cerr << "handheld: unknown verb '" << args.front() << "' (try: handheld help)\n";
    return kExitUsage;
}

}  // namespace handheld
