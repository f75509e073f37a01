// tarvel's resources as the program finds them in its image: every dialog template control by
// control, every soft-key menu, every bitmap and the icon, each kind pinned by one table. The
// templates are read back from the built resources (windres output embedded in this test), and
// built into live dialogs to see where their controls land on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../../platform/user/dialog_template.h"
#include "dialog_builder.h"
#include "platform/gdi.h"
#include "platform/host/resources.h"
#include "platform/host/screen.h"
#include "platform/host/strings.h"
#include "platform/resources.h"
#include "platform/user.h"
#include "resource.h"

namespace {

using platform::user::DialogItem;
using platform::user::DialogTemplate;

// A null instance handle makes FindResourceW, LoadMenuW, LoadBitmapW, LoadIconW and LoadImageW
// search the module of the running process. Every lookup below therefore reads the resources
// linked into this test executable.
const HINSTANCE kProgram = nullptr;  // this test image, which carries tarvel.rc

// Dialog templates name predefined window classes by ordinal: 0x0080 is the button, 0x0081 the
// edit, 0x0082 the static and 0x0085 the combo box. ClassFor maps each Kind onto one of these, and
// the template test compares each item's ordinal with that value.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kComboClass = 0x0085;

// The edit styles a template states on purpose; any other combination of them is a mistake.
// Password fields show what is typed, so ES_PASSWORD is never among them.
constexpr DWORD kEditStyles =
    ES_RIGHT | ES_MULTILINE | ES_AUTOVSCROLL | ES_PASSWORD | ES_WANTRETURN | ES_NUMBER | WS_BORDER;

// Each kind fixes two things: the window class a control must have, through ClassFor, and the part
// of its style that ExpectKindStyle checks. Text, Picture and Icon share the static class and
// differ only in their SS type bits. DropList and DropDown share the combo box class and differ
// only in their CBS type bits.
enum class Kind { Text, Picture, Icon, Edit, Push, Check, Radio, DropList, DropDown };

// A Control is one row of a dialog's expected table. Only the fields that matter for its kind are
// set and the rest keep their defaults, so a text has image 0 and an edit has an empty text. The
// template test chooses which field to compare by kind.
struct Control {
    int id;
    Kind kind;
    std::u16string text{};  // template text of a text, button, check box or radio button
    int image = 0;          // bitmap or icon of a picture; 0 for a picture set at run time
    DWORD style = 0;        // edit: its kEditStyles; combo box: CBS_SORT or 0
    // Compared with WS_VISIBLE in the template. Only HiddenText sets this to false.
    bool visible = true;
    int under = 0;                  // picture: the edit field this underline belongs to
    // ExpectNoOverlap skips a pair when either control lists the other, so the relation needs to
    // be stated on one side only.
    std::vector<int> instead_of{};  // controls at the same place that never show with this one
};

// The helpers build rows by aggregate initialization in field order. A helper that sets a later
// field, as HiddenText sets visible or Underline sets under, must therefore spell out every field
// before it.
Control Text(int id, std::u16string text) {
    return {id, Kind::Text, std::move(text)};
}
Control HiddenText(int id, std::u16string text) {
    return {id, Kind::Text, std::move(text), 0, 0, false};
}
Control Picture(int id, int bitmap) {
    return {id, Kind::Picture, u"", bitmap};
}
// The picture records the edit it belongs to in under. The layout test then requires it to start
// exactly at that field's bottom edge and to share its left and right edges.
Control Underline(int id, int bitmap, int edit) {
    return {id, Kind::Picture, u"", bitmap, 0, true, edit};
}
// Takes the control by value and returns it with the list set, so it can wrap the result of any
// helper, as the owner-number and filter rows do.
Control Instead(Control c, std::vector<int> others) {
    c.instead_of = std::move(others);
    return c;
}
Control Icon(int id, int icon) {
    return {id, Kind::Icon, u"", icon};
}
// The default style of 0 means the template must set none of the kEditStyles bits. A plain
// single-line edit without ES_NUMBER or WS_BORDER is what it expects.
Control Edit(int id, DWORD style = 0) {
    return {id, Kind::Edit, u"", 0, style};
}
Control Push(int id, std::u16string text) {
    return {id, Kind::Push, std::move(text)};
}
Control Check(int id, std::u16string text) {
    return {id, Kind::Check, std::move(text)};
}
Control Radio(int id, std::u16string text) {
    return {id, Kind::Radio, std::move(text)};
}
// The style is 0 or CBS_SORT. Beyond the drop-list type bits, ExpectKindStyle compares only the
// sort bit with it.
Control DropList(int id, DWORD style = 0) {
    return {id, Kind::DropList, u"", 0, style};
}
Control DropDown(int id, DWORD style = 0) {
    return {id, Kind::DropDown, u"", 0, style};
}

// Where a dialog shows: a page filling the screen above the menu bar (or a dialog the shell sizes
// so), a strip over a full-screen owner, or a page of the configuration sheet above its tabs.
enum class Place { Page, Strip, SheetPage };

// A Dialog holds what one dialog resource must contain: its caption, where it shows, and its
// controls. The id check uses multisets, so the order of controls does not matter there.
// ExpectNoOverlap walks the list by index and checks each pair once.
struct Dialog {
    int id;
    std::u16string title;
    Place place;
    std::vector<Control> controls;
};

// The table is built once, on the first call, as a function-local static and returned by
// reference, so both dialog tests walk the same table. Its order is the order in which dialogs are
// checked and created.
const std::vector<Dialog>& Dialogs() {
    static const std::vector<Dialog> dialogs = {
        {IDD_WELCOME,
         u"Tarvel Setup",
         Place::Page,
         {Text(IDC_WELCOME_HEADER, u"Welcome To Tarvel"), Picture(IDC_WELCOME_PICTURE, IDB_PRODUCT),
          Text(IDC_WELCOME_NAME, u"Ruzer Evurov Udad Zadedodu"),
          Text(IDC_WELCOME_PLATFORM, u"for Windows Mobile 5.0"),
          Text(IDC_WELCOME_VERSION, u"Version: 1.0.1007")}},
        {IDD_UNINSTALL,
         u"Tarvel",
         Place::Page,
         {Text(IDC_UNINSTALL_HEADER, u"Password Required:"), Icon(IDC_UNINSTALL_ICON, IDI_PRODUCT),
          Text(IDC_PROTECTED_BY, u"This device is protected by:   "),
          Text(IDC_OWNER_NAME_LINE, u"Pelmora Tarvel"),
          Text(IDC_OWNER_CONTACT_LINE, u"pelmora.example/tarvel"),
          Text(IDC_UNINSTALL_PROMPT, u"Specify password to Uninstall Tarvel:"),
          Edit(IDC_UNINSTALL_PASSWORD),
          Underline(IDC_UNINSTALL_UNDERLINE, IDB_UNDERLINE, IDC_UNINSTALL_PASSWORD)}},
        {IDD_MAIN,
         u"Tarvel",
         Place::Page,
         {Text(IDC_MAIN_AUTO_LOCK_LABEL, u"Auto Lock:"), DropList(IDC_MAIN_AUTO_LOCK),
          Push(IDC_MAIN_TIME_BUTTON, u"..."), Text(IDC_MAIN_TIME, u""),
          Radio(IDC_MAIN_SHOW_CLOCK, u"Show Clock"), Radio(IDC_MAIN_SHOW_MESSAGE, u"Show Message"),
          Push(IDC_MAIN_NOTE_BUTTON, u"..."), Check(IDC_MAIN_CALL_EMERGENCY, u"Call Emergency:"),
          Push(IDC_MAIN_EMERGENCY_BUTTON, u"..."), Text(IDC_MAIN_EMERGENCY_NUMBER, u""),
          Check(IDC_MAIN_SHOW_OWNER, u"Show Owner:"), Push(IDC_MAIN_OWNER_BUTTON, u"..."),
          Text(IDC_MAIN_OWNER_NAME, u""), Check(IDC_MAIN_CALL_OWNER, u"Call Owner:"),
          Push(IDC_MAIN_OWNER_NUMBER_BUTTON, u"..."), Text(IDC_MAIN_OWNER_NUMBER, u"")}},
        {IDD_SET_PASSWORD,
         u"Tarvel Setup",
         Place::Page,
         {Text(IDC_SET_HEADER, u"Specify Password:"), Picture(IDC_SET_SEPARATOR, IDB_SEPARATOR),
          Text(IDC_SET_LABEL, u"Password:"), Edit(IDC_SET_EDIT),
          Underline(IDC_SET_UNDERLINE, IDB_UNDERLINE, IDC_SET_EDIT), Picture(IDC_SET_STRENGTH, 0),
          Push(IDC_SET_UNASSIGN, u"Unassign"),
          Text(IDC_SET_NOTE,
               u"Note: This value is maintained as encrypted\ndata on your device "
               u"and can be used to\nsecure mobile data remotely.")}},
        {IDD_RECONFIRM_PASSWORD,
         u"Tarvel Setup",
         Place::Page,
         {Text(IDC_RECONFIRM_HEADER, u"Reconfirm Password:"),
          Picture(IDC_RECONFIRM_SEPARATOR, IDB_SEPARATOR),
          Text(IDC_RECONFIRM_LABEL, u"Re-confirm Password:"), Edit(IDC_RECONFIRM_EDIT),
          Underline(IDC_RECONFIRM_UNDERLINE, IDB_UNDERLINE, IDC_RECONFIRM_EDIT),
          Picture(IDC_RECONFIRM_STRENGTH, 0),
          Text(IDC_RECONFIRM_NOTE,
               u"Note: Data cannot be accessed from a locked\ndevice without "
               u"a valid password, maintained\nas encrypted data on device.")}},
        {IDD_VERIFY_PASSWORD,
         u"Password Required:",
         Place::Strip,
         {Text(IDC_VERIFY_HEADER, u"Please enter Password to specify option:"),
          Edit(IDC_VERIFY_EDIT),
          Underline(IDC_VERIFY_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_VERIFY_EDIT)}},
        {IDD_TIME_PICKER,
         u"Select Time:",
         Place::Strip,
         {Edit(IDC_TIME_HOUR, ES_RIGHT | ES_NUMBER), Text(IDC_TIME_COLON, u":"),
          Edit(IDC_TIME_MINUTE, ES_NUMBER),
          Underline(IDC_TIME_HOUR_UNDERLINE, IDB_UNDERLINE_TIME, IDC_TIME_HOUR),
          Underline(IDC_TIME_MINUTE_UNDERLINE, IDB_UNDERLINE_TIME, IDC_TIME_MINUTE),
          DropDown(IDC_TIME_AMPM, CBS_SORT)}},
        {IDD_OWNER_ID,
         u"Owner Identification:",
         Place::Strip,
         {Edit(IDC_OWNER_ID_NAME),
          Underline(IDC_OWNER_ID_NAME_UNDERLINE, IDB_UNDERLINE, IDC_OWNER_ID_NAME),
          Edit(IDC_OWNER_ID_EMAIL),
          Underline(IDC_OWNER_ID_EMAIL_UNDERLINE, IDB_UNDERLINE, IDC_OWNER_ID_EMAIL),
          Push(IDC_OWNER_ID_GET_INFO, u"Get Owner Info.")}},
        {IDD_EMERGENCY_NUMBER,
         u"Call Emergency",
         Place::Strip,
         {Text(IDC_EMERGENCY_LABEL, u"To make an emergency call, dial:"),
          Edit(IDC_EMERGENCY_NUMBER, ES_NUMBER),
          Underline(IDC_EMERGENCY_UNDERLINE, IDB_UNDERLINE_EMERGENCY, IDC_EMERGENCY_NUMBER)}},
        {IDD_OWNER_NUMBER,
         u"Set the Call Information:",
         Place::Page,
         {Text(IDC_OWNER_NUMBER_LABEL, u"Select the Owner Number:"),
          DropList(IDC_OWNER_NUMBER_TAGS), Text(IDC_OWNER_NUMBER_VALUE, u""),
          Instead(Edit(IDC_OWNER_NUMBER_EDIT, ES_NUMBER),
                  {IDC_OWNER_NUMBER_TAGS, IDC_OWNER_NUMBER_VALUE}),
          Instead(Underline(IDC_OWNER_NUMBER_UNDERLINE, IDB_UNDERLINE_OWNER_NUMBER,
                            IDC_OWNER_NUMBER_EDIT),
                  {IDC_OWNER_NUMBER_TAGS, IDC_OWNER_NUMBER_VALUE})}},
        {IDD_LOCK_CRITERIA,
         u"Lock Criteria",
         Place::SheetPage,
         {Text(IDC_CRITERIA_HEADER, u""), Picture(IDC_CRITERIA_SEPARATOR, IDB_SEPARATOR),
          Check(IDC_CRITERIA_SYSTEM_RESET, u"After System Reset"),
          Check(IDC_CRITERIA_SD_CARD, u"On SD Card Removal"),
          Check(IDC_CRITERIA_NET_DISCONNECT, u"On Net Disconnect"),
          Check(IDC_CRITERIA_WIRELESS_OFF, u"Wireless Mode Off"),
          Push(IDC_CRITERIA_WIRELESS_BUTTON, u"..."),
          Check(IDC_CRITERIA_REMOTE_LOCK, u"Remote Lock"), Push(IDC_CRITERIA_REMOTE_BUTTON, u"..."),
          Check(IDC_CRITERIA_ACTIVE_SYNC, u"After Active Sync")}},
        {IDD_WHEN_LOCKED,
         u"When Locked",
         Place::SheetPage,
         {DropList(IDC_WHEN_KIND), Check(IDC_WHEN_BLOCK_CALLS, u"Disabled Inbound Phone Calls"),
          Check(IDC_WHEN_OWNER_CALLS, u"Receive Calls From Owner")}},
        {IDD_WIRELESS_MODE,
         u"Wireless Mode Off",
         Place::Page,
         {Text(IDC_WIRELESS_HEADER, u"Wireless Mode Off:"),
          Picture(IDC_WIRELESS_SEPARATOR, IDB_SEPARATOR),
          Text(IDC_WIRELESS_NOTE,
               u"Setting to secure your device when \nthe Wireless Mode is Off."),
          Check(IDC_WIRELESS_SECURE_SCREEN_OFF, u"Secure on Screen Off")}},
        {IDD_REMOTE_LOCK,
         u"",
         Place::Page,
         {Text(IDC_REMOTE_HEADER, u""), Picture(IDC_REMOTE_SEPARATOR, IDB_SEPARATOR),
          Text(IDC_REMOTE_SETTINGS_LABEL, u"Remote Lock Settings:"), DropList(IDC_REMOTE_SMS_FORMS),
          Push(IDC_REMOTE_FILTER_BUTTON, u"..."),
          Check(IDC_REMOTE_LOST_AND_FOUND, u"Lost and Found Integration"),
          Push(IDC_REMOTE_LOST_AND_FOUND_BUTTON, u"...")}},
        {IDD_REMOTE_FILTER,
         u"Remote Lock",
         Place::Page,
         {Text(IDC_FILTER_LABEL, u"Define filter to identify Tarvel SMS"),
          DropList(IDC_FILTER_TYPE), Text(IDC_FILTER_SYNTAX, u""),
          Instead(Text(IDC_FILTER_SYNTAX_2, u""), {IDC_FILTER_SYNTAX}),
          Text(IDC_FILTER_WORD_LABEL, u"[Filter]: "), Edit(IDC_FILTER_WORD),
          Underline(IDC_FILTER_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_FILTER_WORD),
          Text(IDC_FILTER_LOCK_TYPE, u"LOCK: Remote request type."),
          Instead(HiddenText(IDC_FILTER_NOTE_TYPE, u"NOTE: Remote request type."),
                  {IDC_FILTER_LOCK_TYPE}),
          Text(IDC_FILTER_PWD, u"[PWD]: Case-Sensitive Password."),
          HiddenText(IDC_FILTER_MSG, u"[MSG]: Message to be presented."),
          Text(IDC_FILTER_SPACE_NOTE, u"Note: Space exists between words.")}},
        {IDD_LOST_AND_FOUND,
         u"Lost and Found Integration",
         Place::Page,
         {Text(IDC_LF_LABEL, u"Details presented on remote lock:"), Text(IDC_LF_NAME_LABEL, u""),
          Edit(IDC_LF_NAME), Underline(IDC_LF_NAME_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_LF_NAME),
          Text(IDC_LF_TAG_LABEL, u""), Edit(IDC_LF_TAG),
          Underline(IDC_LF_TAG_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_LF_TAG),
          Text(IDC_LF_PHONE_LABEL, u""), Edit(IDC_LF_PHONE, ES_NUMBER),
          Underline(IDC_LF_PHONE_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_LF_PHONE),
          Check(IDC_LF_COLOR_CHECK, u"Remote Lock Screen Color:"), DropList(IDC_LF_COLOR, CBS_SORT),
          Check(IDC_LF_REWARD, u"Reward for Return"),
          Check(IDC_LF_CALL_EMERGENCY, u"Call Emergency:"), Edit(IDC_LF_EMERGENCY, ES_NUMBER),
          Underline(IDC_LF_EMERGENCY_UNDERLINE, IDB_UNDERLINE_LF_EMERGENCY, IDC_LF_EMERGENCY)}},
        {IDD_LOCK_NOTE,
         u"Lock Note",
         Place::Page,
         {Text(IDC_NOTE_HEADER, u""), Picture(IDC_NOTE_SEPARATOR, IDB_SEPARATOR),
          Text(IDC_NOTE_EXPLANATION, u"Following message will be displayed on\nthe locked screen."),
          Edit(IDC_NOTE_EDIT, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER)}},
        {IDD_SETUP_DEVICE,
         u"Tarvel Setup",
         Place::Page,
         {Text(IDC_SETUP_DEVICE_HEADER, u"Device Details:"),
          Text(IDC_SETUP_DEVICE_PROMPT, u"Please verify and confirm:"),
          Text(IDC_SETUP_DEVICE_PHONE_LABEL, u"   Phone:"), Text(IDC_SETUP_DEVICE_PHONE, u"")}},
        {IDD_SETUP_OWNER,
         u"Tarvel Setup",
         Place::Page,
         {Text(IDC_SETUP_OWNER_HEADER, u"Owner Details:"),
          Text(IDC_SETUP_OWNER_NAME_LABEL, u"Name:"), Edit(IDC_SETUP_OWNER_NAME),
          Underline(IDC_SETUP_OWNER_NAME_UNDERLINE, IDB_UNDERLINE_LABELLED, IDC_SETUP_OWNER_NAME),
          Text(IDC_SETUP_OWNER_EMAIL_LABEL, u"Email:"), Edit(IDC_SETUP_OWNER_EMAIL),
          Underline(IDC_SETUP_OWNER_EMAIL_UNDERLINE, IDB_UNDERLINE_LABELLED,
                    IDC_SETUP_OWNER_EMAIL)}},
        {IDD_ABOUT,
         u"About Tarvel",
         Place::Page,
         {Text(IDC_ABOUT_HEADER, u"About Tarvel:"), Picture(IDC_ABOUT_SEPARATOR, IDB_SEPARATOR),
          Icon(IDC_ABOUT_ICON, IDI_PRODUCT), Text(IDC_ABOUT_COMPANY, u"Pelmora Software"),
          Text(IDC_ABOUT_WEB, u"pelmora.example/tarvel"), Text(IDC_ABOUT_PHONE, u"+1 555 0100"),
          Text(IDC_ABOUT_EMAIL, u"support@pelmora.example"),
          Text(IDC_ABOUT_DETAILS, u"Pelmora Software, Tarvel for Windows Mobile"),
          Text(IDC_ABOUT_VERSION, u"Version: 1.0.1007")}},
    };
    return dialogs;
}

// Finds the RT_DIALOG resource by id in the test image and parses its bytes with
// ParseDialogTemplate. A missing resource or a failed parse records a nonfatal failure and yields
// an empty template. The caller then goes on, and its later checks report each control that is
// absent.
DialogTemplate ReadTemplate(int id) {
    HRSRC found = FindResourceW(kProgram, MAKEINTRESOURCEW(id), RT_DIALOG);
    EXPECT_NE(found, nullptr);
    if (found == nullptr) {
        // Returning here keeps a null resource handle away from LoadResource and SizeofResource.
        return {};
    }
    // The span handed to the parser starts at the locked resource data and covers exactly
    // SizeofResource bytes.
    const auto* bytes = static_cast<const std::byte*>(LockResource(LoadResource(kProgram, found)));
    auto parsed = platform::user::ParseDialogTemplate({bytes, SizeofResource(kProgram, found)});
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : DialogTemplate{};
}

// A linear search that returns the first item with the id, or null when no item has it. When an id
// appears twice, only the first item is found; the duplicate still shows up in IdsOf's multiset.
const DialogItem* ItemOf(const DialogTemplate& t, int id) {
    auto it = std::find_if(t.items.begin(), t.items.end(),
                           [id](const DialogItem& i) { return static_cast<int>(i.id) == id; });
    return it == t.items.end() ? nullptr : &*it;
}

// A multiset, unlike a set, keeps duplicates. A template that carries one id twice therefore
// differs from a table that lists it once: {1,1,2} is not equal to {1,2}.
std::multiset<int> IdsOf(const DialogTemplate& t) {
    std::multiset<int> ids;
    for (const DialogItem& item : t.items) {
        ids.insert(static_cast<int>(item.id));
    }
    return ids;
}

// The switch names every Kind. The trailing 0 can only be reached with a value outside the enum,
// and it equals none of the four class ordinals.
WORD ClassFor(Kind kind) {
    switch (kind) {
        case Kind::Text:
        case Kind::Picture:
        case Kind::Icon:
            return kStaticClass;
        case Kind::Edit:
            return kEditClass;
        case Kind::Push:
        case Kind::Check:
        case Kind::Radio:
            return kButtonClass;
        case Kind::DropList:
        case Kind::DropDown:
            return kComboClass;
    }
    return 0;
}

// The part of the style that makes the control what it is, as the table states it.
void ExpectKindStyle(const Control& c, DWORD style) {
    // Each kind masks only its own type field: 0x1F for the static type, 0xF for the button type
    // and 0x3 for the combo box type. Flags outside the field, such as WS_TABSTOP or SS_NOTIFY, do
    // not affect the result.
    switch (c.kind) {
        case Kind::Text:
            // SS_LEFT, SS_CENTER and SS_RIGHT are 0, 1 and 2, so any value up to SS_RIGHT is a
            // text static. SS_ICON (3) or SS_BITMAP (0xE) would fail here.
            EXPECT_LE(style & 0x1F, static_cast<DWORD>(SS_RIGHT)) << "text, not an image";
            break;
        case Kind::Picture:
            EXPECT_EQ(style & 0x1F, static_cast<DWORD>(SS_BITMAP));
            break;
        case Kind::Icon:
            EXPECT_EQ(style & 0x1F, static_cast<DWORD>(SS_ICON));
            break;
        case Kind::Edit:
            // The whole kEditStyles subset must match exactly. An edit expected with ES_NUMBER
            // alone fails if its template also has WS_BORDER or ES_PASSWORD.
            EXPECT_EQ(style & kEditStyles, c.style);
            break;
        case Kind::Push:
            EXPECT_EQ(style & 0xF, static_cast<DWORD>(BS_PUSHBUTTON));
            break;
        case Kind::Check:
            EXPECT_EQ(style & 0xF, static_cast<DWORD>(BS_AUTOCHECKBOX));
            break;
        case Kind::Radio:
            EXPECT_EQ(style & 0xF, static_cast<DWORD>(BS_AUTORADIOBUTTON));
            break;
        case Kind::DropList:
        case Kind::DropDown:
            // CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3 in the low two bits. The sort bit is
            // then compared on its own with the table's style.
            EXPECT_EQ(style & 0x3, static_cast<DWORD>(c.kind == Kind::DropList ? CBS_DROPDOWNLIST
                                                                               : CBS_DROPDOWN));
            EXPECT_EQ(style & CBS_SORT, c.style);
            break;
    }
}

// Reads the template of each table entry and checks its caption, its child or popup style, and its
// exact multiset of control ids. It then checks each control's class ordinal, type style,
// visibility, and ordinal or string title.
TEST(TarvelResources, EveryDialogTemplateHoldsTheControlsOfItsTable) {
    for (const Dialog& d : Dialogs()) {
        SCOPED_TRACE(testing::Message() << "dialog " << d.id);
        const DialogTemplate t = ReadTemplate(d.id);
        EXPECT_EQ(t.title, d.title);
        // The two pages of the configuration sheet are children of the sheet.
        EXPECT_EQ((t.style & WS_CHILD) != 0, d.place == Place::SheetPage);
        // WS_POPUP must be set exactly when WS_CHILD is not expected: pages and strips are
        // top-level popups, while sheet pages are children.
        EXPECT_EQ((t.style & WS_POPUP) != 0, d.place != Place::SheetPage);
        std::multiset<int> expected_ids;
        for (const Control& c : d.controls) {
            expected_ids.insert(c.id);
        }
        // The whole id multisets are compared first. A missing, extra or duplicated control is
        // thus reported once here, and the loop below can skip ids that ItemOf does not find.
        EXPECT_EQ(IdsOf(t), expected_ids);

        for (const Control& c : d.controls) {
            SCOPED_TRACE(testing::Message() << "control " << c.id);
            const DialogItem* item = ItemOf(t, c.id);
            if (item == nullptr) {
                continue;  // reported by the id comparison
            }
            // The predefined class by number, not by name: a page's relayout reloads pictures
            // and re-selects combo box items only for classes it knows by number.
            ASSERT_TRUE(item->window_class.is_ordinal);
            // The ordinal must equal the class of the row's kind. A text placed as an edit, for
            // example, fails here before its style is checked.
            EXPECT_EQ(item->window_class.ordinal, ClassFor(c.kind));
            ExpectKindStyle(c, item->style);
            EXPECT_EQ((item->style & WS_VISIBLE) != 0, c.visible);
            // An icon, or a picture with a fixed image, names its image by ordinal in the title
            // field. A picture with image 0 is filled at run time and, like every text and button,
            // must carry a string title, which for such a picture is empty.
            if (c.kind == Kind::Icon || (c.kind == Kind::Picture && c.image != 0)) {
                ASSERT_TRUE(item->title.is_ordinal);
                EXPECT_EQ(item->title.ordinal, c.image);
                if (c.kind == Kind::Icon) {
                    // Beyond the matching ordinal, loading the image shows that a resource with
                    // that id exists and can be loaded. The handle is released at once.
                    HICON icon = LoadIconW(kProgram, MAKEINTRESOURCEW(c.image));
                    EXPECT_NE(icon, nullptr);
                    DestroyIcon(icon);
                } else {
                    HBITMAP bitmap = LoadBitmapW(kProgram, MAKEINTRESOURCEW(c.image));
                    EXPECT_NE(bitmap, nullptr);
                    DeleteObject(bitmap);
                }
            } else {
                EXPECT_FALSE(item->title.is_ordinal);
                // The text is compared exactly, including embedded newlines and trailing blanks,
                // such as the spaces after "protected by:".
                EXPECT_EQ(item->title.text, c.text);
            }
        }
    }
}

// ---- Where the controls land

INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) {
    // Returning TRUE for WM_INITDIALOG lets the dialog manager set the default focus, and FALSE
    // leaves every other message to default handling. This lets the test create the program's
    // dialogs without any of their real behaviour.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// Turned to 320 x 240, the screen above the menu bar is only as high as the portrait screen is
// wide, less the title and menu bars. A page keeps its layout when the screen turns, so
// everything stays inside what both orientations show: 240 x 188 pixels from the top of the area
// below the title bar. The configuration sheet takes the bottom 20 of them for its tabs.
constexpr int kSheetTabHeight = 20;

// The height comes from the screen width, which is the short side in portrait, less the title and
// menu bars. The result is the area still visible after the screen turns. With a 240-pixel width
// and the 188 pixels named above, a sheet page gets 240 x 168. The origin is 0,0 because RectIn
// measures controls from the dialog's own corner.
RECT SafeArea(Place place) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = width - platform::user::kTitleBarHeight - platform::user::kMenuBarHeight;
    return {0, 0, width, place == Place::SheetPage ? height - kSheetTabHeight : height};
}

// Edges may touch. A rectangle equal to outer counts as inside, since right and bottom are
// compared with <=.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Formats a rectangle as "(left,top)-(right,bottom)", for example "(0,0)-(240,188)", for failure
// messages.
std::string Show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// A control's rectangle in its dialog, in pixels.
RECT RectIn(HWND dialog, HWND control) {
    // GetWindowRect gives both rectangles in screen coordinates. Subtracting the dialog's top-left
    // corner gives the control's position relative to the dialog window's outer corner.
    RECT d{}, c{};
    GetWindowRect(dialog, &d);
    GetWindowRect(control, &c);
    return {c.left - d.left, c.top - d.top, c.right - d.left, c.bottom - d.top};
}

// The text of a static wraps at blanks within its width; a button, check box or radio button
// keeps its text on one line, a check box or radio button beside its box (the box and the gap
// after it take 16 pixels), a push button inside its edges.
void ExpectTextFits(HWND dialog, const Control& c, const RECT& r) {
    // Only captioned kinds are measured. An empty text, which the program fills at run time, has
    // nothing to fit.
    if (c.text.empty() || (c.kind != Kind::Text && c.kind != Kind::Push && c.kind != Kind::Check &&
                           c.kind != Kind::Radio)) {
        return;
    }
    // The room is the control's width less what its chrome takes: 16 pixels for a check or radio
    // box and its gap, 4 for push button edges, and 0 for a static. A 100-pixel check box, for
    // example, leaves 84 for its label.
    const int room = (r.right - r.left) - (c.kind == Kind::Check || c.kind == Kind::Radio ? 16
                                           : c.kind == Kind::Push                         ? 4
                                                                                          : 0);
    HDC dc = GetDC(dialog);
    // Measures with the dialog's own font, from WM_GETFONT. Without this selection the device
    // context's default font would give different widths.
    SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    RECT needed{0, 0, room, 0};
    // DT_CALCRECT draws nothing; it sets needed's right and bottom to the text's extent. With
    // DT_WORDBREAK the width stays at room and the height grows with each wrapped line. With
    // DT_SINGLELINE the width can grow past room, which the first expectation catches.
    DrawTextW(dc, c.text.c_str(), -1, &needed,
              DT_CALCRECT | (c.kind == Kind::Text ? DT_WORDBREAK : DT_SINGLELINE));
    ReleaseDC(dialog, dc);
    EXPECT_LE(needed.right, room) << "the text is too wide";
    // The height is compared with the control's own height. A label that wraps to three lines
    // fails if its static is only two lines tall.
    EXPECT_LE(needed.bottom, r.bottom - r.top) << "the text needs more lines";
}

// No two controls cover each other, but for those that take turns at one place.
void ExpectNoOverlap(HWND dialog, const std::vector<Control>& controls) {
    // The check is symmetric: a pair is exempt when either control lists the other in instead_of.
    auto takes_turns = [](const Control& a, const Control& b) {
        return std::ranges::find(a.instead_of, b.id) != a.instead_of.end() ||
               std::ranges::find(b.instead_of, a.id) != b.instead_of.end();
    };
    // Visits each unordered pair once, with i < j, so n controls make n(n-1)/2 checks: 21 for
    // seven controls.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const Control& a = controls[i];
            const Control& b = controls[j];
            if (takes_turns(a, b)) {
                continue;
            }
            const RECT ra = RectIn(dialog, GetDlgItem(dialog, a.id));
            const RECT rb = RectIn(dialog, GetDlgItem(dialog, b.id));
            // Right and bottom edges are exclusive. Two rectangles are apart when one lies wholly
            // left of, right of, above or below the other. Touching edges, such as an underline
            // whose top equals its field's bottom, do not count as overlap.
            const bool apart = ra.right <= rb.left || rb.right <= ra.left || ra.bottom <= rb.top ||
                               rb.bottom <= ra.top;
            EXPECT_TRUE(apart) << "controls " << a.id << " " << Show(ra) << " and " << b.id << " "
                               << Show(rb) << " overlap";
        }
    }
}

TEST(TarvelResources, EveryControlFitsTheScreenInBothOrientations) {
    // Sheet pages carry WS_CHILD, and a child dialog needs a parent window to be created. This
    // popup, built from an in-memory template with QuietProc, is that parent for both pages.
    platform::testing::DialogBuilder sheet(u"Configuration", 0, 0, 160, 115, WS_POPUP);
    HWND sheet_window =
        CreateDialogIndirectParamW(nullptr, sheet.Template(), nullptr, QuietProc, 0);
    ASSERT_NE(sheet_window, nullptr);
    for (const Dialog& d : Dialogs()) {
        SCOPED_TRACE(testing::Message() << "dialog " << d.id);
        const DialogTemplate t = ReadTemplate(d.id);
        // Creates each dialog from the program's own template. Only sheet pages get a parent;
        // pages and strips are created without an owner.
        HWND dialog =
            CreateDialogParamW(kProgram, MAKEINTRESOURCEW(d.id),
                               d.place == Place::SheetPage ? sheet_window : nullptr, QuietProc, 0);
        ASSERT_NE(dialog, nullptr);
        const RECT area = SafeArea(d.place);
        RECT frame{};
        GetWindowRect(dialog, &frame);
        if (d.place == Place::Strip) {
            // A strip shows where its template puts it over its owner's client area.
            EXPECT_TRUE(Inside(frame, area)) << Show(frame);
        }
        // Controls of a strip are checked against the strip's own frame size. Those of pages and
        // sheet pages are checked against the safe area. Both are measured from the dialog's
        // top-left, as RectIn is.
        const RECT room = d.place == Place::Strip
                              ? RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top}
                              : area;
        for (const Control& c : d.controls) {
            SCOPED_TRACE(testing::Message() << "control " << c.id);
            const DialogItem* item = ItemOf(t, c.id);
            HWND control = GetDlgItem(dialog, c.id);
            ASSERT_NE(item, nullptr);
            ASSERT_NE(control, nullptr);
            // Where the template puts it; an image takes its picture's size and a combo box the
            // height of its closed field.
            RECT placed{item->x, item->y, item->x + item->cx, item->y + item->cy};
            // MapDialogRect turns the template's dialog units into pixels using the dialog's font.
            // Only left and top are compared, because images and combo boxes end up with sizes
            // other than the template's.
            ASSERT_TRUE(MapDialogRect(dialog, &placed));
            const RECT r = RectIn(dialog, control);
            EXPECT_EQ(r.left, placed.left);
            EXPECT_EQ(r.top, placed.top);
            // The bounds are checked on the rectangle the control actually has, so an image larger
            // than its template box still has to fit.
            EXPECT_TRUE(Inside(r, room)) << Show(r) << " outside " << Show(room);
            ExpectTextFits(dialog, c, r);
            // Only Underline rows set under, so only they get this check. The id it names must
            // belong to a control in the same dialog for GetDlgItem to find it.
            if (c.under != 0) {
                // An underline runs along the bottom of its field, as wide as the field.
                const RECT field = RectIn(dialog, GetDlgItem(dialog, c.under));
                EXPECT_EQ(r.left, field.left);
                EXPECT_EQ(r.right, field.right);
                // Because the bottom edge is exclusive, a top equal to the field's bottom means
                // the line starts right below the field without covering it.
                EXPECT_EQ(r.top, field.bottom);
            }
        }
        ExpectNoOverlap(dialog, d.controls);
        // Each dialog is destroyed before the next one is created; sheet pages go with their own
        // DestroyWindow before the parent does.
        DestroyWindow(dialog);
    }
    DestroyWindow(sheet_window);
}

// ---- Menus

// A menu as lines: "text = id" for a command, "-" for a separator, "text {" ... "}" for a popup.
std::u16string Command(std::u16string_view text, unsigned id) {
    // Builds "text = id" with the id in decimal, converted from UTF-8 to UTF-16. Command(u"OK",
    // 1), for example, gives u"OK = 1".
    return std::u16string(text) + u" = " + platform::Utf8ToUtf16(std::to_string(id));
}

// Depth-first: a popup becomes its text plus " {", then its children, then "}", so nesting is
// checked by line order alone. The separator flag is tested before the popup flag, and any other
// item is treated as a command.
void Flatten(const std::vector<platform::resources::MenuItem>& items,
             std::vector<std::u16string>& out) {
    for (const auto& item : items) {
        if (item.flags & MF_SEPARATOR) {
            out.push_back(u"-");
        } else if (item.flags & MF_POPUP) {
            out.push_back(item.text + u" {");
            Flatten(item.items, out);
            out.push_back(u"}");
        } else {
            out.push_back(Command(item.text, item.id));
        }
    }
}

// Expected lines for one menu resource, in the format Flatten produces.
struct MenuCase {
    int id;
    std::vector<std::u16string> lines;
};

// Loads each menu by id and turns it into the platform's menu tree. It then compares the flattened
// lines, so order, count, text, ids and popup nesting must all match.
TEST(TarvelResources, EveryMenuHoldsItsSoftKeysAndCommands) {
    const MenuCase cases[] = {
        {IDM_OK_CANCEL, {Command(u"OK", ID_OK), Command(u"Cancel", ID_CANCEL)}},
        {IDM_MAIN,
         {Command(u"Lock Now", ID_LOCK_NOW), u"Options {",
          Command(u"&Set Password", ID_SET_PASSWORD), u"-", Command(u"&Configure", ID_CONFIGURE),
          u"-", Command(u"&About Tarvel", ID_ABOUT), u"}"}},
        {IDM_NEXT_CANCEL, {Command(u"Next", ID_NEXT), Command(u"Cancel", ID_NEXT_CANCEL)}},
        {IDM_CONFIRM_CANCEL, {Command(u"Done", ID_CONFIRM), Command(u"Cancel", ID_CONFIRM_CANCEL)}},
        {IDM_ABOUT_OK, {Command(u"OK", ID_ABOUT_OK)}},
        {IDM_WELCOME, {Command(u"Start Here", ID_START_HERE)}},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu " << c.id);
        HMENU menu = LoadMenuW(kProgram, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(menu, nullptr);
        // The tree is read through the handle while the menu is still alive, before DestroyMenu.
        const platform::resources::Menu* tree = platform::MenuFromHandle(menu);
        ASSERT_NE(tree, nullptr);
        std::vector<std::u16string> lines;
        Flatten(tree->items, lines);
        // Vector equality requires the same lines in the same order. An extra separator or a
        // reordered command fails.
        EXPECT_EQ(lines, c.lines);
        DestroyMenu(menu);
    }
}

// ---- Bitmaps and the icon

struct ImageCase {
    int id;
    int width;
    int height;
};

// Loads each bitmap and the product icon, then checks their sizes in pixels against the table. The
// sizes of the underlines and the separator must agree with the fields the layout test checks them
// against.
TEST(TarvelResources, EveryBitmapAndTheIconLoadInTheirSizes) {
    // Underlines are as wide as their fields (the dialog test checks each against its field).
    const ImageCase bitmaps[] = {
        {IDB_UNDERLINE, 228, 1},
        {IDB_UNDERLINE_LABELLED, 171, 1},
        {IDB_UNDERLINE_EMERGENCY, 45, 1},
        {IDB_UNDERLINE_LF_EMERGENCY, 60, 1},
        {IDB_UNDERLINE_OWNER_NUMBER, 150, 1},
        {IDB_UNDERLINE_TIME, 24, 1},
        {IDB_SEPARATOR, 228, 2},
        {IDB_STRENGTH_NONE, 60, 9},
        {IDB_STRENGTH_WEAK, 60, 9},
        {IDB_STRENGTH_MEDIUM, 60, 9},
        {IDB_STRENGTH_STRONG, 60, 9},
        {IDB_RECONFIRM_WEAK, 60, 9},
        {IDB_RECONFIRM_MEDIUM, 60, 9},
        {IDB_RECONFIRM_STRONG, 60, 9},
        {IDB_PRODUCT, 64, 64},
    };
    for (const ImageCase& c : bitmaps) {
        SCOPED_TRACE(testing::Message() << "bitmap " << c.id);
        HBITMAP bitmap = LoadBitmapW(kProgram, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(bitmap, nullptr);
        // BitmapFromHandle gives the decoded image behind the handle; its width and height are
        // read before DeleteObject releases it.
        const platform::resources::Image* image = platform::BitmapFromHandle(bitmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        DeleteObject(bitmap);
    }
    // The icon in both sizes the shell asks for.
    for (int size : {32, 16}) {
        SCOPED_TRACE(testing::Message() << "icon size " << size);
        // LoadImageW with an explicit size and no flags asks for the icon image of that size. The
        // test expects exactly that size back, so the resource must carry both a 32 and a 16 pixel
        // image.
        auto icon = static_cast<HICON>(
            LoadImageW(kProgram, MAKEINTRESOURCEW(IDI_PRODUCT), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        const platform::resources::Image* image = platform::IconFromHandle(icon);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, size);
        EXPECT_EQ(image->height, size);
        DestroyIcon(icon);
    }
    // LoadIconW uses the default size, as the Icon controls in the dialogs do, so this load must
    // succeed as well.
    HICON icon = LoadIconW(kProgram, MAKEINTRESOURCEW(IDI_PRODUCT));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
}

}  // namespace
