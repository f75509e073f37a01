// The SMS centre's verbs: incoming messages for the rule clients, the outbox and the inbox, and
// the sender's side of a secure remote request.
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kSmsUsage =
    "sms receive FROM TEXT | sms outbox [--json] | sms inbox [--json] |\n"
    "  sms secure --password P (lock | note TEXT) [--stamp SECONDS]";

int RunSms(Args args);

}  // namespace handheld
