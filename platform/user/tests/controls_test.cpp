// The controls, message family by message family: statics, buttons, edits, combo boxes and list
// boxes, called on live controls of a dialog with sentinel-filled buffers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dialog_builder.h"
#include "message_log.h"
#include "platform/host/resources.h"
#include "platform/user.h"

using platform::testing::DialogBuilder;
using user_tests::Expected;
using user_tests::MessageLog;

namespace {

// Fill value for output buffers, so any character a control did not write stays visible as '#' in
// the expected strings below.
constexpr WCHAR kSentinel = u'#';

// Points at the running fixture's log between SetUp and TearDown and is null otherwise, so
// messages that arrive outside a test are dropped instead of being written to a log that no longer
// exists.
MessageLog* log_of_dialog = nullptr;

// Records every message the dialog gets, in arrival order, into the current log. It returns TRUE
// only for WM_INITDIALOG, so the default focus is set. All other messages return FALSE and get
// default handling, so the tests see the controls' own behaviour.
INT_PTR LoggingDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (log_of_dialog != nullptr) {
        log_of_dialog->Add(dialog, message, wparam, lparam);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A modeless dialog with one control of each kind.
class Controls : public ::testing::Test {
  protected:
    // Control ids. Each one up to kPassword appears once in the template built by SetUp. kBitmap
    // and kIcon are not in the template: the static image test creates those windows itself.
    enum : int {
        kText = 100,
        kPush = 101,
        kCheck = 102,
        kRadio1 = 103,
        kRadio2 = 104,
        kRadio3 = 105,
        kOtherRadio = 106,
        kEdit = 107,
        kNumber = 108,
        kMulti = 109,
        kList = 110,
        kSortedList = 111,
        kDropList = 112,
        kDropDown = 113,
        kSortedCombo = 114,
        kPassword = 115,
        kBitmap = 116,
        kIcon = 117,
    };

    // log_of_dialog must be set before the dialog is created, so creation traffic goes to this
    // fixture's log. That traffic is then cleared, and each test sees only the messages it caused.
    void SetUp() override {
        log_of_dialog = &log;
        // The WS_GROUP flags on kRadio1 and kOtherRadio start two radio groups, One to Three and
        // Other alone. The radio click checks in ButtonChecksAndClicks depend on that split.
        DialogBuilder b(u"Controls", 0, 0, 160, 240, WS_POPUP | WS_VISIBLE);
        b.Static(kText, u"Hello", 0, 0, 50, 8)
            .Button(kPush, u"Push", 0, 10, 40, 14)
            .Button(kCheck, u"Check", 0, 26, 60, 10, BS_AUTOCHECKBOX)
            .Button(kRadio1, u"One", 0, 38, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP)
            .Button(kRadio2, u"Two", 0, 50, 40, 10, BS_AUTORADIOBUTTON)
            .Button(kRadio3, u"Three", 0, 62, 40, 10, BS_AUTORADIOBUTTON)
            .Button(kOtherRadio, u"Other", 0, 74, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP)
            .Edit(kEdit, 0, 86, 80, 12)
            .Edit(kNumber, 0, 100, 80, 12, ES_NUMBER)
            .Edit(kMulti, 0, 114, 80, 24, ES_MULTILINE | ES_WANTRETURN)
            .List(kList, 90, 0, 60, 40)
            .List(kSortedList, 90, 42, 60, 40, LBS_NOTIFY | LBS_SORT)
            .Combo(kDropList, 90, 84, 60, 60)
            .Combo(kDropDown, 90, 100, 60, 60, CBS_DROPDOWN)
            .Combo(kSortedCombo, 90, 116, 60, 60, CBS_DROPDOWNLIST | CBS_SORT)
            .Edit(kPassword, 0, 140, 80, 12, ES_PASSWORD);
        // Creation is modeless and returns at once, so tests drive the controls by direct sends
        // without any message loop.
        dialog = CreateDialogIndirectParamW(nullptr, b.Template(), nullptr, LoggingDialogProc, 0);
        ASSERT_NE(dialog, nullptr);
        // Drops WM_INITDIALOG and everything else logged while the dialog was built.
        log.Clear();
    }
    void TearDown() override {
        // Destroying the dialog also destroys its child windows, including the two statics the
        // image test adds.
        DestroyWindow(dialog);
        log_of_dialog = nullptr;
    }
    HWND Item(int id) { return GetDlgItem(dialog, id); }
    // SendDlgItemMessageW looks the child up by id and sends synchronously, so the return value is
    // the control's own reply.
    LRESULT Send(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
        return SendDlgItemMessageW(dialog, id, message, wparam, lparam);
    }
    // Overload for string arguments, so item and text calls can pass literals as lparam directly.
    LRESULT Send(int id, UINT message, WPARAM wparam, LPCWSTR text) {
        return Send(id, message, wparam, reinterpret_cast<LPARAM>(text));
    }
    // Copies at most 255 characters plus the terminator. n is the count copied, so the string has
    // no trailing zero; longer text would be cut at 255.
    std::u16string Text(int id) {
        std::array<WCHAR, 256> buffer{};
        const int n = GetWindowTextW(Item(id), buffer.data(), 256);
        return std::u16string(buffer.data(), static_cast<std::size_t>(n));
    }
    // Notifications the dialog received, as (id, code) pairs.
    std::vector<std::pair<int, int>> Notifications() {
        // Notifications reach the dialog as WM_COMMAND, with the control id in the low word and
        // the code in the high word. Every other logged message is skipped.
        std::vector<std::pair<int, int>> out;
        for (const auto& e : log.entries()) {
            if (e.message == WM_COMMAND) {
                out.emplace_back(LOWORD(e.wparam), HIWORD(e.wparam));
            }
        }
        return out;
    }
    // One WM_CHAR per UTF-16 unit, with a repeat count of 1 in lparam, as for a keystroke. The
    // caret is not moved, so text goes in at the control's current selection.
    void Type(int id, std::u16string_view text) {
        for (char16_t c : text) {
            SendMessageW(Item(id), WM_CHAR, c, 1);
        }
    }

    MessageLog log;
    HWND dialog = nullptr;
};

using Pairs = std::vector<std::pair<int, int>>;

TEST_F(Controls, ButtonChecksAndClicks) {
    // set is the state passed to BM_SETCHECK, and got is what BM_GETCHECK must report afterwards.
    struct Case {
        int id;
        WPARAM set;
        LRESULT got;
    } cases[] = {
        {kPush, BST_CHECKED, BST_UNCHECKED},  // push buttons have no check
        {kCheck, BST_CHECKED, BST_CHECKED},
        {kCheck, BST_INDETERMINATE, BST_CHECKED},  // two-state boxes top out at checked
        {kCheck, BST_UNCHECKED, BST_UNCHECKED},
        {kRadio2, BST_CHECKED, BST_CHECKED},
    };
    for (const auto& c : cases) {
        // BM_SETCHECK returns 0 in every case, even for a push button that ignores it.
        EXPECT_EQ(Send(c.id, BM_SETCHECK, c.set), 0);
        EXPECT_EQ(Send(c.id, BM_GETCHECK), c.got) << c.id;
    }
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), BST_CHECKED);
    EXPECT_TRUE(Notifications().empty());  // BM_SETCHECK does not notify

    // A click on an auto radio button checks it and unchecks the rest of its group only.
    CheckDlgButton(dialog, kOtherRadio, BST_CHECKED);
    // BM_CLICK, unlike BM_SETCHECK, makes the button send BN_CLICKED. kOtherRadio was checked just
    // before, to show that its separate group is left alone.
    Send(kRadio3, BM_CLICK);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio2), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio3), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kOtherRadio), BST_CHECKED);
    // The last case above left kCheck unchecked, so one click makes it checked.
    Send(kCheck, BM_CLICK);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
    Send(kPush, BM_CLICK);
    // The clicks notify in the order they were sent. The earlier CheckDlgButton call adds nothing
    // to the list.
    EXPECT_EQ(Notifications(),
              (Pairs{{kRadio3, BN_CLICKED}, {kCheck, BN_CLICKED}, {kPush, BN_CLICKED}}));

    // The range is taken by id, from kRadio1 to kRadio3 inclusive: the third argument is checked
    // and every other id in the range is unchecked.
    EXPECT_TRUE(CheckRadioButton(dialog, kRadio1, kRadio3, kRadio1));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio1), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kRadio3), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kOtherRadio), BST_CHECKED);  // outside the range
    // No control has id 999, so the call fails.
    EXPECT_FALSE(CheckDlgButton(dialog, 999, BST_CHECKED));
}

TEST_F(Controls, EditTextIsBoundedByTheCallersBuffer) {
    ASSERT_TRUE(SetDlgItemTextW(dialog, kEdit, u"secret"));
    // max is the buffer size in characters passed as wparam; result is the count copied, not
    // counting the terminator. For max 3 there is room for "se" plus a zero, and the last five
    // sentinels stay; max 0 writes nothing at all.
    struct Case {
        WPARAM max;
        LRESULT result;
        const char16_t* content;  // 8 characters
    } cases[] = {
        {0, 0, u"########"},  {1, 0, u"\0#######"}, {3, 2, u"se\0#####"},
        {7, 6, u"secret\0#"}, {8, 6, u"secret\0#"},
    };
    for (const auto& c : cases) {
        // Refilled on each pass, so a write past max shows up as a missing '#'.
        std::array<WCHAR, 8> buffer;
        buffer.fill(kSentinel);
        EXPECT_EQ(Send(kEdit, WM_GETTEXT, c.max, reinterpret_cast<LPARAM>(buffer.data())),
                  c.result);
        // All 8 characters are compared, embedded zeros included, because the view is built with
        // an explicit length.
        EXPECT_EQ(std::u16string_view(buffer.data(), 8), std::u16string_view(c.content, 8))
            << c.max;
    }
    // The length is the full 6, whatever size the earlier cut copies used.
    EXPECT_EQ(Send(kEdit, WM_GETTEXTLENGTH), 6);
}

TEST_F(Controls, EditTypingFollowsTheStyleAndTheLimit) {
    // typed is sent as WM_CHAR into the emptied control, and text is the window text that results.
    // For "ab\b\bxy" the two backspaces erase "ab", and "xy" is all that remains.
    struct Case {
        int id;
        std::u16string_view typed;
        std::u16string_view text;
    } cases[] = {
        {kEdit, u"ab1", u"ab1"},      {kEdit, u"ab\b\bxy", u"xy"},
        {kNumber, u"1a2-3 ", u"123"},  // only digits can be typed
        {kMulti, u"a\rb", u"a\r\nb"},  // Enter makes a line break in a multi-line edit
        {kEdit, u"a\rb", u"ab"},       // and nothing in a single-line one
    };
    for (const auto& c : cases) {
        // Emptying puts the caret at 0, so each case starts from nothing.
        SetDlgItemTextW(dialog, c.id, u"");
        Type(c.id, c.typed);
        EXPECT_EQ(Text(c.id), c.text) << c.id;
    }

    SetDlgItemTextW(dialog, kEdit, u"");
    Send(kEdit, EM_LIMITTEXT, 4);
    EXPECT_EQ(Send(kEdit, EM_GETLIMITTEXT), 4);
    // Cleared so that the expected list below covers the typing alone.
    log.Clear();
    Type(kEdit, u"123456");
    EXPECT_EQ(Text(kEdit), u"1234");  // typing stops at the limit
    // Each of the four accepted characters gives EN_UPDATE and then EN_CHANGE, which makes eight
    // entries. The refused '5' and '6' each add one EN_MAXTEXT and no change.
    Pairs expected;
    for (int i = 0; i < 4; ++i) {
        expected.insert(expected.end(), {{kEdit, EN_UPDATE}, {kEdit, EN_CHANGE}});
    }
    expected.insert(expected.end(), {{kEdit, EN_MAXTEXT}, {kEdit, EN_MAXTEXT}});
    EXPECT_EQ(Notifications(), expected);
    SetDlgItemTextW(dialog, kEdit, u"abcdefgh");
    EXPECT_EQ(Text(kEdit), u"abcdefgh");  // set text is not cut
    // The caret goes to the end of the eight characters. The text is already past the limit of 4,
    // so the typed x is refused.
    Send(kEdit, EM_SETSEL, 8, 8);
    Type(kEdit, u"x");
    EXPECT_EQ(Text(kEdit), u"abcdefgh");  // and no more can be typed

    log.Clear();
    SetDlgItemTextW(dialog, kNumber, u"abc");  // set text is not filtered either
    EXPECT_EQ(Text(kNumber), u"abc");
    // A programmatic set still notifies, with one EN_UPDATE and EN_CHANGE pair.
    EXPECT_EQ(Notifications(), (Pairs{{kNumber, EN_UPDATE}, {kNumber, EN_CHANGE}}));
}

TEST_F(Controls, EditPasswordCharacter) {
    // The ES_PASSWORD style in the template gives '*' by default; a plain edit reports 0.
    EXPECT_EQ(Send(kPassword, EM_GETPASSWORDCHAR), u'*');
    EXPECT_EQ(Send(kEdit, EM_GETPASSWORDCHAR), 0);
    // A nonzero character adds ES_PASSWORD to the window style, and 0 takes it away again.
    Send(kEdit, EM_SETPASSWORDCHAR, u'*');
    EXPECT_TRUE(GetWindowLongW(Item(kEdit), GWL_STYLE) & ES_PASSWORD);
    SetDlgItemTextW(dialog, kEdit, u"pw");
    EXPECT_EQ(Text(kEdit), u"pw");  // the program reads the real text
    Send(kEdit, EM_SETPASSWORDCHAR, 0);
    EXPECT_FALSE(GetWindowLongW(Item(kEdit), GWL_STYLE) & ES_PASSWORD);
}

TEST_F(Controls, ListBoxesAndComboBoxesKeepItemsAndSelection) {
    // The message numbers of one control kind, so the same steps run on a list box and a drop-down
    // list; err is that kind's error value.
    struct Family {
        int id;
        UINT add, insert, del, reset, count, setsel, getsel, gettext, gettextlen, findexact,
            findprefix, getdata, setdata;
        LRESULT err;
    } families[] = {
        {kList, LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETCOUNT,
         LB_SETCURSEL, LB_GETCURSEL, LB_GETTEXT, LB_GETTEXTLEN, LB_FINDSTRINGEXACT, LB_FINDSTRING,
         LB_GETITEMDATA, LB_SETITEMDATA, LB_ERR},
        {kDropList, CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETCOUNT,
         CB_SETCURSEL, CB_GETCURSEL, CB_GETLBTEXT, CB_GETLBTEXTLEN, CB_FINDSTRINGEXACT,
         CB_FINDSTRING, CB_GETITEMDATA, CB_SETITEMDATA, CB_ERR},
    };
    for (const auto& f : families) {
        SCOPED_TRACE(f.id);
        EXPECT_EQ(Send(f.id, f.getsel), f.err);  // nothing selected
        // The items build up as follows: "beta" at 0; "alpha" appended at 1; "first" inserted at
        // 0, which shifts the others; "last" at -1, appended at 3. This gives first, beta, alpha,
        // last.
        EXPECT_EQ(Send(f.id, f.add, 0, u"beta"), 0);
        EXPECT_EQ(Send(f.id, f.add, 0, u"alpha"), 1);  // unsorted: at the end
        EXPECT_EQ(Send(f.id, f.insert, 0, u"first"), 0);
        EXPECT_EQ(Send(f.id, f.insert, -1, u"last"), 3);
        // Index 9 is past the count of 4, so nothing is added and the count stays 4.
        EXPECT_EQ(Send(f.id, f.insert, 9, u"none"), f.err);
        EXPECT_EQ(Send(f.id, f.count), 4);
        EXPECT_EQ(Send(f.id, f.findexact, -1, u"ALPHA"), 2);  // case does not matter
        // The search begins after the start index 2, so the match at 2 is found only after
        // wrapping past the end.
        EXPECT_EQ(Send(f.id, f.findexact, 2, u"alpha"), 2);   // wraps round to the start
        EXPECT_EQ(Send(f.id, f.findexact, -1, u"alp"), f.err);
        EXPECT_EQ(Send(f.id, f.findprefix, -1, u"AL"), 2);
        EXPECT_EQ(Send(f.id, f.findprefix, 2, u"l"), 3);  // from the item after the start
        EXPECT_EQ(Send(f.id, f.findprefix, -1, u"x"), f.err);
        // Data is set on item 1, "beta"; items that were never given data report 0.
        EXPECT_EQ(Send(f.id, f.setdata, 1, 0x5EED), 0);
        EXPECT_EQ(Send(f.id, f.getdata, 1), 0x5EED);
        EXPECT_EQ(Send(f.id, f.getdata, 0), 0);
        // Index 4 is one past the last item, so both setting and getting fail.
        EXPECT_EQ(Send(f.id, f.setdata, 4, 1), f.err);
        EXPECT_EQ(Send(f.id, f.getdata, 4), f.err);
        // The length leaves out the terminator, so "beta" gives 4.
        EXPECT_EQ(Send(f.id, f.gettextlen, 1), 4);
        EXPECT_EQ(Send(f.id, f.gettextlen, 4), f.err);

        std::array<WCHAR, 8> buffer;
        buffer.fill(kSentinel);
        // The copy is "beta" plus a zero, and the rest stays sentinel. No size is passed, so the
        // buffer must hold the length plus one.
        EXPECT_EQ(Send(f.id, f.gettext, 1, reinterpret_cast<LPARAM>(buffer.data())), 4);
        EXPECT_EQ(std::u16string_view(buffer.data(), 8), std::u16string_view(u"beta\0###", 8));
        buffer.fill(kSentinel);
        // An invalid index fails before anything is written.
        EXPECT_EQ(Send(f.id, f.gettext, 7, reinterpret_cast<LPARAM>(buffer.data())), f.err);
        EXPECT_EQ(buffer[0], kSentinel);

        EXPECT_EQ(Send(f.id, f.setsel, 2), 2);
        EXPECT_EQ(Send(f.id, f.getsel), 2);
        // Inserting at 0 moves "alpha" from 2 to 3, giving zero, first, beta, alpha, last.
        EXPECT_EQ(Send(f.id, f.insert, 0, u"zero"), 0);
        EXPECT_EQ(Send(f.id, f.getsel), 3);  // the selection moves with its item
        // The reply is the count left after the delete: 5 - 1 = 4.
        EXPECT_EQ(Send(f.id, f.del, 3), 4);
        EXPECT_EQ(Send(f.id, f.getsel), f.err);  // deleting the selected item clears it
        EXPECT_EQ(Send(f.id, f.del, 9), f.err);
        // -1 asks for no selection; the call replies err, and getsel confirms that nothing is
        // selected.
        EXPECT_EQ(Send(f.id, f.setsel, static_cast<WPARAM>(-1)), f.err);
        EXPECT_EQ(Send(f.id, f.getsel), f.err);
        // The control is left empty.
        Send(f.id, f.reset);
        EXPECT_EQ(Send(f.id, f.count), 0);
    }
    EXPECT_TRUE(Notifications().empty());  // no program call notifies
}

TEST_F(Controls, SortedListsSortWithoutRegardToCase) {
    for (int id : {kSortedList, kSortedCombo}) {
        const UINT add = id == kSortedList ? LB_ADDSTRING : CB_ADDSTRING;
        const UINT insert = id == kSortedList ? LB_INSERTSTRING : CB_INSERTSTRING;
        const UINT get = id == kSortedList ? LB_GETTEXT : CB_GETLBTEXT;
        // Trace: "b" goes to 0; "C" sorts after it, to 1; "a" goes before both, to 0. "B" equals
        // "b" and lands after it, at 2, giving a, b, B, C. Inserting "z" at 0 makes "B" index 3.
        EXPECT_EQ(Send(id, add, 0, u"b"), 0);
        EXPECT_EQ(Send(id, add, 0, u"C"), 1);
        EXPECT_EQ(Send(id, add, 0, u"a"), 0);
        EXPECT_EQ(Send(id, add, 0, u"B"), 2);     // after the equal item
        EXPECT_EQ(Send(id, insert, 0, u"z"), 0);  // inserting does not sort
        // Large enough for "B" and its terminator.
        WCHAR buffer[4];
        Send(id, get, 3, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(std::u16string(buffer), u"B");
    }
}

TEST_F(Controls, ComboBoxTextFollowsTheSelection) {
    Send(kDropList, CB_ADDSTRING, 0, u"5 minutes");
    Send(kDropList, CB_ADDSTRING, 0, u"10 minutes");
    // A drop-down list shows the selected item as its text, and nothing is selected yet.
    EXPECT_EQ(Text(kDropList), u"");
    // The list is unsorted, so index 1 is the second string added.
    Send(kDropList, CB_SETCURSEL, 1);
    EXPECT_EQ(Text(kDropList), u"10 minutes");
    EXPECT_EQ(Send(kDropList, CB_SETCURSEL, 5), CB_ERR);  // past the end clears the selection
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Text(kDropList), u"");

    // A drop-down has an edit field, so its text can differ from every item.
    Send(kDropDown, CB_ADDSTRING, 0, u"Home");
    Send(kDropDown, CB_SETCURSEL, 0);
    EXPECT_EQ(Text(kDropDown), u"Home");
    EXPECT_TRUE(SetWindowTextW(Item(kDropDown), u"typed"));
    EXPECT_EQ(Text(kDropDown), u"typed");
    // The edit field is looked up as a child of the combo box, not of the dialog.
    EXPECT_NE(GetDlgItem(Item(kDropDown), 1001), nullptr);  // the edit field of a drop-down
    // None of these program calls sent a WM_COMMAND.
    EXPECT_TRUE(Notifications().empty());
}

TEST_F(Controls, StaticImagesSwapAndReturnThePreviousOne) {
    // The image handles here are stand-ins: a static keeps whatever handle it is given.
    HBITMAP first = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(0x1000));
    HBITMAP second = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(0x2000));
    // Both statics are children of the dialog, so TearDown destroys them. They are not visible,
    // since only the message replies are checked.
    HWND bitmap =
        CreateWindowExW(0, u"Static", u"", WS_CHILD | SS_BITMAP, 0, 0, 10, 10, dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBitmap)), nullptr, nullptr);
    HWND icon =
        CreateWindowExW(0, u"Static", u"", WS_CHILD | SS_ICON, 0, 0, 10, 10, dialog,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kIcon)), nullptr, nullptr);
    // previous is what STM_SETIMAGE must return: the image held before of that type, or 0 when
    // there was none or when the type does not match the control's style.
    struct Case {
        HWND control;
        WPARAM type;
        HANDLE image;
        LRESULT previous;
    } cases[] = {
        {bitmap, IMAGE_BITMAP, first, 0},
        {bitmap, IMAGE_BITMAP, second, reinterpret_cast<LRESULT>(first)},
        {bitmap, IMAGE_ICON, first, 0},  // the wrong kind of image changes nothing
        {icon, IMAGE_BITMAP, first, 0},
        {icon, IMAGE_ICON, first, 0},
    };
    // The cases share state and run in order: the second bitmap case gets back first from the case
    // before it. After the loop, bitmap holds second and icon holds first.
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(c.control, STM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image)),
                  c.previous);
    }
    EXPECT_EQ(SendMessageW(bitmap, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(second));
    // Asking for the kind the control does not hold returns 0.
    EXPECT_EQ(SendMessageW(bitmap, STM_GETIMAGE, IMAGE_ICON, 0), 0);
    EXPECT_EQ(SendMessageW(icon, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(first));
    // A text static takes new text from SetWindowTextW like any other window.
    EXPECT_TRUE(SetWindowTextW(Item(kText), u"Changed"));
    EXPECT_EQ(Text(kText), u"Changed");
}

}  // namespace
