// The first run's final step: creates the suite's store with every default and registers the suite
// with the platform. The owner page runs it once the first run is confirmed; the other
// deliverables' tests set their device up with it, as a completed first run leaves it.
#pragma once

#include "platform/types.h"

// Writes, in this order: the General, Settings and Configuration values with their first-run
// defaults, the SMS rule client's registration, the authentication plugin (Dll and ActiveLap),
// the suite's authentication event and the policy of the platform's own authentication events.
// The four texts are the owner's name and e-mail, the device's own phone number and the stored
// form of the password (password_codec.h); a null text is stored empty.
//
// A failing registry call is not reported and the remaining writes still run. Making the new
// plugin take effect (LASSReloadConfig) is left to the caller.
void WriteFirstRunDefaults(LPCWSTR ownerName, LPCWSTR ownerEmail, LPCWSTR phoneNumber,
                           LPCWSTR matchId);
