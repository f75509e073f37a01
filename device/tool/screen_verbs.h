// The verbs of the device's screen: what it shows, and a person's hands on it. Each acting verb
// goes to the program in front and waits until that program has handled it. On success it prints
// the screen then shown when its output is a terminal, nothing when it is not (or with --quiet),
// and the daemon's whole answer with --json; a failure says why on stderr (exit 1).
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kScreenUsage = "screen [--json]";
inline constexpr std::string_view kClickUsage = "click ID [--quiet|--json]";
inline constexpr std::string_view kTypeUsage = "type [--replace] [ID] TEXT [--quiet|--json]";
inline constexpr std::string_view kClearUsage = "clear ID [--quiet|--json]";
inline constexpr std::string_view kPickUsage = "pick ID ITEM [--quiet|--json]";
inline constexpr std::string_view kMenuUsage = "menu LABEL-OR-ID [--quiet|--json]";
inline constexpr std::string_view kTapUsage = "tap X Y [--quiet|--json]";
inline constexpr std::string_view kAnswerUsage =
    "answer ok|cancel|yes|no|abort|retry|ignore|LABEL|BUTTON-ID [--quiet|--json]";
inline constexpr std::string_view kKeyUsage = "key enter|escape|tab|backspace [--quiet|--json]";
inline constexpr std::string_view kRotateUsage = "rotate [--quiet|--json]";

int RunScreen(Args args);
int RunClick(Args args);
int RunType(Args args);
int RunClear(Args args);
int RunPick(Args args);
int RunMenu(Args args);
int RunTap(Args args);
int RunAnswer(Args args);
int RunKey(Args args);
int RunRotate(Args args);

}  // namespace handheld
