// Dialogs inside the window system: creation from a template and the modal loop.
#pragma once

#include "dialog_template.h"
#include "window.h"

namespace platform::user {

// Builds a dialog and its controls from a template, sends WM_SETFONT and WM_INITDIALOG and sets
// the first focus. A modal dialog disables its owner until it ends. Null when the dialog or one
// of its controls cannot be made (unless DS_NOFAILCREATE).
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialog_template, HWND owner,
                              DLGPROC proc, LPARAM param, bool modal, int template_id);

// Runs the modal loop of a dialog made by CreateDialogFromTemplate until EndDialog (or WM_QUIT),
// then destroys it; the EndDialog result.
INT_PTR RunModalLoop(HWND dialog);

// The dialog data of a window whose procedure is DefDlgProcW; made on first use.
DialogInfo& DialogOf(Window& window);

// A font made from a template's DS_SETFONT fields; freed with DeleteObject.
HFONT CreateDialogFont(const DialogTemplate& dialog_template);

}  // namespace platform::user
