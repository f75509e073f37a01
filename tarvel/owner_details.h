// The owner details dialogs the main dialog opens: owner identification (template 117), the
// emergency number (130) and the owner's call number (135). Each stores its own values on OK.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

INT_PTR OwnerIdDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR EmergencyNumberDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR OwnerNumberDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
