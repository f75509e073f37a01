// The configuration sheet that "Configure" opens: a full-screen property sheet titled
// "Configuration" with the Lock Criteria page (template 115) and the When Locked page (126), and
// the wireless-mode dialog (113) the Lock Criteria page opens. Every click stores its own value at
// once; nothing is stored when the sheet closes.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

// Runs the sheet, owned by no window; the property sheet's result.
INT_PTR RunConfigurationSheet();

INT_PTR LockCriteriaPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR WirelessModeDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
