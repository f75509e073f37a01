// A two-level sample built by windres from sample.rc, driven end to end by a scripted user: a
// password dialog that checks its two fields with a message box and opens a confirmation dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/resources.h"
#include "platform/host/strings.h"
#include "platform/user.h"
#include "sample/resource.h"
#include "scripted_user.h"

using platform::testing::ScriptedUser;

namespace {

// Counts the CBN_SELCHANGE notifications PasswordProc gets from the lock-after combo box. It is a
// namespace-scope global shared by the procedure and the end-to-end test, so that test zeroes it
// first and reads it after the dialog returns.
int selection_changes = 0;

// Runs the confirmation dialog. The summary string arrives as the init parameter of
// DialogBoxParamW or DialogBoxIndirectParamW, and Yes, No and Cancel each end the dialog with
// their own id, which becomes the return value of the call that ran it.
INT_PTR ConfirmProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            // The caller owns this string. PasswordProc passes summary.c_str(), whose string lives
            // until its nested DialogBoxParamW call returns.
            SetDlgItemTextW(dialog, IDC_SUMMARY, reinterpret_cast<LPCWSTR>(lparam));
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDYES || LOWORD(wparam) == IDNO || LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wparam));
                return TRUE;
            }
            // FALSE leaves every other command to the dialog manager's own handling.
            return FALSE;
        default:
            return FALSE;
    }
}

// Runs the password dialog. OK compares the two fields: on a mismatch it shows a message box,
// clears the confirm field and stays open. On a match it runs the confirmation dialog as a nested
// modal owned by this one, and ends with IDOK only when that dialog returns IDYES. Cancel ends
// with IDCANCEL, and the Remember box swaps the padlock bitmap.
INT_PTR PasswordProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // The script expects "1 minute" selected at start and later picks "5 minutes", so
            // these strings must match the ones the test uses.
            for (LPCWSTR option : {u"1 minute", u"5 minutes", u"Never"}) {
                SendDlgItemMessageW(dialog, IDC_LOCK_AFTER, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(option));
            }
            SendDlgItemMessageW(dialog, IDC_LOCK_AFTER, CB_SETCURSEL, 0, 0);
            // Caps the password at eight characters. The script types "secret1234", the field
            // keeps "secret12" (eight asterisks in the test), and that is the text the later
            // confirm entry has to match.
            SendDlgItemMessageW(dialog, IDC_PASSWORD, EM_LIMITTEXT, 8, 0);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK: {
                    // Each buffer of 16 holds at most 15 characters plus the terminator. Only the
                    // password field has a limit set here, so longer confirm text is cut short by
                    // GetDlgItemTextW before the comparison.
                    WCHAR first[16];
                    WCHAR second[16];
                    GetDlgItemTextW(dialog, IDC_PASSWORD, first, 16);
                    GetDlgItemTextW(dialog, IDC_CONFIRM, second, 16);
                    // The comparison is exact and case-sensitive. The first try compares
                    // "secret12" with "secret", differs, and shows the message box.
                    if (lstrcmpW(first, second) != 0) {
                        MessageBoxW(dialog, u"Passwords do not match", u"Oops...",
                                    MB_OK | MB_ICONHAND);
                        // Only the confirm field is emptied, so the retry keeps the password. The
                        // test checks for an empty IDC_CONFIRM after answering the box.
                        SetDlgItemTextW(dialog, IDC_CONFIRM, u"");
                        return TRUE;
                    }
                    WCHAR choice[32];
                    // Reads the combo box's shown text, which is the selected item, into a
                    // 32-character buffer.
                    GetDlgItemTextW(dialog, IDC_LOCK_AFTER, choice, 32);
                    // Picking "5 minutes" gives "Lock after 5 minutes", the text the script
                    // expects in IDC_SUMMARY.
                    const std::u16string summary = u"Lock after " + std::u16string(choice);
                    // The summary string is declared in this scope, so it outlives the nested
                    // confirmation dialog that reads it at WM_INITDIALOG.
                    if (DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_CONFIRM), dialog, ConfirmProc,
                                        reinterpret_cast<LPARAM>(summary.c_str())) == IDYES) {
                        // Only Yes closes the password dialog. No or Cancel leaves it open for
                        // another OK, which is the path the script takes: No, then OK again, then
                        // Yes.
                        EndDialog(dialog, IDOK);
                    }
                    return TRUE;
                }
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return TRUE;
                case IDC_LOCK_AFTER:
                    // Other notifications from the combo box also return TRUE but are not counted.
                    // The script's single Pick makes the count 1.
                    if (HIWORD(wparam) == CBN_SELCHANGE) {
                        ++selection_changes;
                    }
                    return TRUE;
                case IDC_REMEMBER: {
                    // Reads the box's state after the click. Checked gives the open bitmap,
                    // unchecked gives the locked one, which the script expects at start.
                    const bool open = IsDlgButtonChecked(dialog, IDC_REMEMBER) == BST_CHECKED;
                    HBITMAP image =
                        LoadBitmapW(nullptr, MAKEINTRESOURCEW(open ? IDB_OPEN : IDB_LOCKED));
                    // STM_SETIMAGE returns the bitmap it replaced, and that bitmap is deleted, so
                    // a toggle does not leave the old image alive. The new image stays with the
                    // control.
                    auto previous = reinterpret_cast<HGDIOBJ>(
                        SendDlgItemMessageW(dialog, IDC_PADLOCK, STM_SETIMAGE, IMAGE_BITMAP,
                                            reinterpret_cast<LPARAM>(image)));
                    DeleteObject(previous);
                    return TRUE;
                }
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}

TEST(Sample, PasswordDialogEndToEnd) {
    selection_changes = 0;
    ScriptedUser user;
    // Steps are queued before the dialog runs, and each one runs when the program waits for input.
    // The script walks through the mismatch box, the retry, the first confirmation (answered No),
    // and a second OK. At that point it finds the confirmation dialog by its title instead of its
    // template id before answering Yes.
    user.ExpectDialog(IDD_PASSWORD)
        .ExpectImage(IDC_PADLOCK, IDB_LOCKED)
        .ExpectSelection(IDC_LOCK_AFTER, u"1 minute")
        .Type(IDC_PASSWORD, u"secret1234")  // the field takes eight characters
        .ExpectText(IDC_PASSWORD, u"********")
        .Type(IDC_CONFIRM, u"secret")
        .Click(IDOK)
        .ExpectMessageBox(u"Oops...", u"Passwords do not match", MB_ICONHAND)
        .Answer(IDOK)
        .ExpectDialog(IDD_PASSWORD)
        .ExpectText(IDC_CONFIRM, u"")
        .Type(IDC_CONFIRM, u"secret12")
        .Pick(IDC_LOCK_AFTER, u"5 minutes")
        .Click(IDC_REMEMBER)
        .ExpectChecked(IDC_REMEMBER)
        .ExpectImage(IDC_PADLOCK, IDB_OPEN)  // set with STM_SETIMAGE: known by its resource id
        .Click(IDOK)
        .ExpectDialog(IDD_CONFIRM)
        .ExpectText(IDC_SUMMARY, u"Lock after 5 minutes")
        .Click(IDNO)
        .ExpectDialog(IDD_PASSWORD)
        .Click(IDOK)
        .ExpectDialog(u"Confirm")
        .Click(IDYES);
    // Returns IDOK only because the second confirmation was answered Yes.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_PASSWORD), nullptr, PasswordProc, 0),
              IDOK);
    // Called after the dialog returns, so it can check that the script ran to its end.
    user.Finish();
    // The single Pick is the only selection change. Typing and clicks on other controls leave the
    // count alone.
    EXPECT_EQ(selection_changes, 1);
}

// Bitmaps loaded from the resources report their resource id through ResourceIdOfImage until they
// are deleted, whichever loader made them.
TEST(Sample, ImagesKnowTheResourceTheyCameFrom) {
    // Builds a resource name of "#" followed by the decimal id, e.g. "#104" for IDB_OPEN. The name
    // must resolve to the same bitmap, and the same id, as the number does.
    const std::u16string by_text = u"#" + platform::Utf8ToUtf16(std::to_string(IDB_OPEN));
    struct Case {
        const char* name;
        HANDLE image;
        int id;
    };
    const Case cases[] = {
        {"LoadBitmapW by number", LoadBitmapW(nullptr, MAKEINTRESOURCEW(IDB_LOCKED)), IDB_LOCKED},
        {"LoadBitmapW by \"#id\"", LoadBitmapW(nullptr, by_text.c_str()), IDB_OPEN},
        {"LoadImageW", LoadImageW(nullptr, MAKEINTRESOURCEW(IDB_OPEN), IMAGE_BITMAP, 0, 0, 0),
         IDB_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the test on a failed load, so the calls below never get a null handle from a
        // case.
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(platform::ResourceIdOfImage(c.image), c.id);
        // After deletion the same handle value reports 0, so a stale handle never reports the id
        // of an image that is gone.
        EXPECT_TRUE(DeleteObject(c.image));
        EXPECT_EQ(platform::ResourceIdOfImage(c.image), 0);  // gone with the object
    }
    // A null handle and a handle no image was made for both report 0.
    EXPECT_EQ(platform::ResourceIdOfImage(nullptr), 0);
    EXPECT_EQ(platform::ResourceIdOfImage(reinterpret_cast<HANDLE>(0x1234)), 0);
}

TEST(Sample, MissingTemplateGivesMinusOne) {
    // Clears the last error first, so the check below sees the error set by this call.
    SetLastError(0);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(4242), nullptr, PasswordProc, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace

TEST(Sample, TemplateFromTheResourcesRunIndirectlyIsKnownByItsId) {
    // Programs that load the template themselves (FindResourceW, LoadResource, LockResource)
    // and run it with DialogBoxIndirectParamW show as the dialog of that template.
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_CONFIRM), RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* dialog_template =
        static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found)));
    ASSERT_NE(dialog_template, nullptr);

    ScriptedUser user;
    // ExpectDialog(IDD_CONFIRM) passes only if the platform ties the in-memory template back to
    // the resource it came from.
    user.ExpectDialog(IDD_CONFIRM).ExpectText(IDC_SUMMARY, u"from memory").Click(IDYES);
    // The string reaches IDC_SUMMARY through ConfirmProc's WM_INITDIALOG.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, dialog_template, nullptr, ConfirmProc,
                                      reinterpret_cast<LPARAM>(u"from memory")),
              IDYES);
    user.Finish();

    // A copy of the same bytes is no resource: it has no template id.
    const DWORD size = SizeofResource(nullptr, found);
    // Copies the template's SizeofResource bytes. The copy sits at another address, so identical
    // bytes run from it carry no template id.
    std::vector<std::byte> copy(reinterpret_cast<const std::byte*>(dialog_template),
                                reinterpret_cast<const std::byte*>(dialog_template) + size);
    ScriptedUser again;
    again
        .Expect("a dialog without template id",
                [](const platform::user::Screen& s) {
                    // Checks for an empty list before front(), since front() on an empty vector is
                    // undefined. A template_id of 0 marks a dialog that did not come from the
                    // resources.
                    return !s.windows.empty() && s.windows.front().template_id == 0;
                })
        .Click(IDNO);
    // The vector stays in scope until the call returns, so the template it holds stays valid while
    // the dialog runs.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(copy.data()),
                                      nullptr, ConfirmProc, reinterpret_cast<LPARAM>(u"copy")),
              IDNO);
    again.Finish();
}
