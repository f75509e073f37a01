// The contacts verbs, over the contacts store in the device root (the device may be off).
#pragma once

#include "verbs.h"

namespace handheld {

inline constexpr std::string_view kContactsUsage =
    "contacts list [--json] | contacts remove ID |\n"
    "  contacts add --name N [--email E] [--email2 E] [--email3 E] [--home T] [--home2 T]\n"
    "               [--work T] [--work2 T] [--assistant T] |\n"
    "  contacts edit ID [--name N] [--email E] ... (the options of add; \"\" clears a field)";

int RunContacts(Args args);

}  // namespace handheld
