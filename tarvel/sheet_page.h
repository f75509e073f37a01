// What the two pages of the configuration sheet share. A page lives inside the sheet, which
// already fills the screen and closes from its title bar: a page only sends the input panel down
// and gives itself a menu bar with no soft keys and no input-panel button.
#pragma once

#include "platform/types.h"
#include "platform/user.h"

// Sets a page of the sheet up as it opens (WM_INITDIALOG).
void InitSheetPage(HWND page);

// The sheet's callback: answers the platform's version question with the version the pages were
// written for, and every other callback message with 0.
int ConfigurationSheetCallback(HWND sheet, UINT message, LPARAM lparam);
inline constexpr int kConfigurationSheetVersion = 526;
