// The verbs that run and drive the device: the daemon's life, programs, events, the hardware
// panel (card, radio, clock, owner) and the device log.
#pragma once

#include "verbs.h"

namespace handheld {

// Each usage line names the verb and the words it takes. Square brackets mark words that may be
// left out, and `|` separates the forms the verb accepts. For example, `clock` on its own reads
// the clock, while `clock set ISO-TIME` sets it.
inline constexpr std::string_view kBootUsage = "boot [--port N] [--detach]";
inline constexpr std::string_view kStopUsage = "stop";
inline constexpr std::string_view kStatusUsage = "status [--json]";
inline constexpr std::string_view kPsUsage = "ps [--wait] [--json]";
inline constexpr std::string_view kRunUsage = "run PROGRAM [ARGS...]";
inline constexpr std::string_view kStartUsage = "start PROGRAM [ARGS...]";
inline constexpr std::string_view kEventUsage =
    "event wake|sync-end|net-disconnect|rs232|restart [--wait]";
inline constexpr std::string_view kCardUsage = "card insert|remove [--wait]";
inline constexpr std::string_view kDeviceUsage = "device add|remove NAME [--wait]";
inline constexpr std::string_view kRadioUsage = "radio on|off [--wait] | radio operator NAME";
inline constexpr std::string_view kClockUsage = "clock | clock set ISO-TIME [--wait]";
inline constexpr std::string_view kNumberUsage = "number | number set NUMBER";
inline constexpr std::string_view kOwnerUsage = "owner set --name NAME --email EMAIL";
inline constexpr std::string_view kLogUsage = "log [--tail N] [--follow | --json]";

// Each runner is handed its words as Args and answers with an int status. Its usage line above is
// the text to show when those words do not fit.
int RunBoot(Args args);
int RunStop(Args args);
int RunStatus(Args args);
int RunPs(Args args);
int RunProgram(Args args);
int StartProgram(Args args);
int RunEvent(Args args);
int RunCard(Args args);
int RunDevice(Args args);
int RunRadio(Args args);
int RunClock(Args args);
int RunNumber(Args args);
int RunOwner(Args args);
int RunLog(Args args);

}  // namespace handheld
