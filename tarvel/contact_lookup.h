// The owner's own entry in the device's contacts (the contact that carries OwnerEmail) and its
// telephone numbers, named by the tags stored in COData ("H1", "H2", "W1", "W2", "A").
//
// A lookup runs between OpenContactStore and CloseContactStore; nothing from the contact list is
// kept from one lookup to the next.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

enum ContactLookupMode {
    kLookupSummary,  // the main dialog's label 1287: the chosen tag and its number
    kLookupFill,     // the owner number dialog's chooser 1005 and number 1012, on creation
    kLookupRefresh,  // the owner number dialog's number 1012, after a new choice
};

// Starts the contacts store and logs on; FALSE when any step fails.
BOOL OpenContactStore();
// Looks the owner's contact up and shows what `mode` shows in `dialog`. 0 when the contact list
// is empty or cannot be opened, or (summary) when the stored tag is none of the five; else 1.
int LookUpOwnerContact(ContactLookupMode mode, HWND dialog);
// Logs off and lets the contacts store go.
void CloseContactStore();
