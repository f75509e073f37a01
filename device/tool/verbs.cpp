#include "verbs.h"

#include <array>
#include <iostream>

#include "platform/device_root.h"
#include "reg_verb.h"

namespace handheld {
namespace {

int Help(Args);

constexpr std::array kVerbs = {
    Verb{"help", "help", "show this text", Help},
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
