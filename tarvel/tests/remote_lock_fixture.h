// What the remote lock dialogs' tests share: the stored numbers and sizes they check, typing over
// a field, a box with nothing selected, and the ways out of a dialog that store nothing.
#pragma once

#include <functional>
#include <string>

#include "tarvel_fixture.h"

namespace tarvel_testing {

// A number of the store; 0xDEADBEEF when it is missing.
inline DWORD StoredNumber(const SettingValue& value) {
    DWORD number = 0xDEADBEEF;
    ReadSettingNumber(value, &number);
    return number;
}

// Clears a field of up to 40 characters, then types `text`.
inline std::u16string Retype(std::u16string_view text) {
    return std::u16string(40, u'\b') + std::u16string(text);
}

inline ScriptedUser& ExpectNothingSelected(ScriptedUser& user, int control) {
    return user.Expect("nothing selected in " + std::to_string(control),
                       [control](const Screen& s) {
                           const WindowNode* box = s.Find(control);
                           return box != nullptr && box->selection.value_or(0) == -1;
                       });
}

// Leaving a dialog without OK: the soft key, the Escape key (the Cancel button's command) and a
// close request, which ends the dialog only.
struct WayOut {
    const char* what;
    std::function<void(ScriptedUser&)> take;
};
inline const WayOut kWaysOut[] = {
    {"Cancel", [](ScriptedUser& user) { user.Choose(u"Cancel"); }},
    {"Escape", [](ScriptedUser& user) { user.Escape(); }},
    {"close request", [](ScriptedUser& user) { user.Close(); }},
};

}  // namespace tarvel_testing
