// The verbs of the device's screen: what it shows, and a person's hands on it. Each acting verb
// goes to the program in front, waits until that program has handled it, and prints the screen
// it shows then.
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kScreenUsage = "screen [--json]";
inline constexpr std::string_view kClickUsage = "click ID";
inline constexpr std::string_view kTypeUsage = "type [ID] TEXT";
inline constexpr std::string_view kPickUsage = "pick ID ITEM";
inline constexpr std::string_view kMenuUsage = "menu LABEL-OR-ID";
inline constexpr std::string_view kTapUsage = "tap X Y";
inline constexpr std::string_view kAnswerUsage =
    "answer ok|cancel|yes|no|abort|retry|ignore|BUTTON-ID";
inline constexpr std::string_view kKeyUsage = "key enter|escape|tab|backspace";
inline constexpr std::string_view kRotateUsage = "rotate";

int RunScreen(Args args);
int RunClick(Args args);
int RunType(Args args);
int RunPick(Args args);
int RunMenu(Args args);
int RunTap(Args args);
int RunAnswer(Args args);
int RunKey(Args args);
int RunRotate(Args args);

}  // namespace handheld
