// The configuration program's first run, gone through on the running device's screen as a person
// goes through it, with the display input the page and the screen verbs send (POST /api/input):
// tarvel.exe started, "Start Here" on its welcome page, the password on the set-password and the
// reconfirm pages, "Next" on the device page, the owner's name and e-mail address on the owner page
// (replacing what it shows), "Done", and the main settings dialog closed.
//
// The tool adds nothing of its own: what the pages accept, what they answer and what ends up in
// the registry are tarvel's alone. The driver only watches the screen to know where it is.
#pragma once

#include <expected>
#include <string>

#include "daemon_client.h"

namespace handheld {

struct FirstRunEntries {
    std::string password;
    std::string owner_name;
    std::string owner_email;
};

struct FirstRunDone {
    long pid = 0;
    std::string phone_shown;  // the device's number as the device page showed it
};

struct FirstRunFailure {
    // Names the page that did not appear, or the message box that did, and what became of tarvel.
    std::string message;
    // The owner page was confirmed: tarvel has written its settings.
    bool completed = false;
};

// Goes through the first run and waits for tarvel to end; done once it ends with 0 after its main
// dialog was closed. A failure before "Done" closes tarvel (answering its message boxes, Escape on
// its pages), which abandons the first run: tarvel writes nothing before "Done".
std::expected<FirstRunDone, FirstRunFailure> DriveFirstRun(DaemonClient& device,
                                                           const FirstRunEntries& entries);

}  // namespace handheld
