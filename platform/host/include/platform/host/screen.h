// The screen as a value: the visible windows of the process with their controls and states.
//
// A snapshot is what a person sees on the handheld: it feeds the device's display link, test
// assertions and the plain-text picture in test failures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user.h"

namespace platform::user {

struct ImageRef {
    std::string kind;  // "bitmap" or "icon"
    int id = 0;        // the resource id, 0 when it is not known
    int width = 0;
    int height = 0;
    bool operator==(const ImageRef&) const = default;
};

// A font as its LOGFONTW describes it, with the metrics text is measured with (platform/gdi.h).
struct FontRef {
    std::u16string face;
    int height = 0;  // lfHeight as given
    int weight = 0;
    bool italic = false;
    int charset = 0;
    int pitch_and_family = 0;
    int char_height = 0;  // the character height in pixels
    int average_width = 0;
    int line_height = 0;  // tmHeight: how far apart the lines of a text are
    bool operator==(const FontRef&) const = default;
};

// How text lines up across its rectangle, and down it.
enum class TextAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

// One thing a paint drew, in screen pixels.
struct PaintOp {
    std::string kind;     // "text", "fill" or "image"
    RECT rect{};          // text: the rectangle given to DrawTextW; fill: the filled rectangle
    std::u16string text;  // text: as shown (prefix '&' removed unless DT_NOPREFIX)
    std::vector<std::u16string> lines;  // text: the lines after breaking, that fit the rectangle
    std::vector<int> line_widths;       // text: the pixels each of those lines covers
    UINT format = 0;                    // text: DT_* flags
    TextAlign align = TextAlign::Left;  // text: as its DT_* flags place the lines
    VerticalAlign valign = VerticalAlign::Top;
    std::optional<FontRef> font;         // text: the selected font; none for the system font
    COLORREF color = 0;                  // text: its colour; fill: the brush's colour
    std::optional<COLORREF> background;  // text: the background behind it (OPAQUE mode)
    std::optional<ImageRef> image;       // image
    bool operator==(const PaintOp&) const = default;
};

// The colours a control paints itself with, as the colour query (WM_CTLCOLOR*) answered them.
struct Colors {
    COLORREF text = 0;
    COLORREF text_background = 0;  // behind the text; the background itself when transparent
    COLORREF background = 0;       // the brush's colour
    bool operator==(const Colors&) const = default;
};

struct WindowNode {
    HWND hwnd = nullptr;
    std::u16string class_name;  // "#32770" for dialogs and message boxes
    // "dialog", "messagebox", "window", "static", "button", "checkbox", "radio", "groupbox",
    // "edit", "combobox", "listbox"
    std::string kind;
    int id = 0;
    RECT rect{};          // screen pixels
    std::u16string text;  // password edits show their password character instead
    bool visible = false;
    bool enabled = false;
    bool focused = false;
    std::optional<int> checked;         // BST_* of check boxes and radio buttons
    std::vector<std::u16string> items;  // combo and list boxes
    std::optional<int> selection;       // index, -1 for none
    std::optional<ImageRef> image;      // SS_BITMAP / SS_ICON statics
    // How the control looks, as its style bits draw it, so that no one reading a snapshot needs
    // the styles.
    bool border = false;             // WS_BORDER: a frame around the window
    bool default_button = false;     // the push button Enter presses (BS_DEFPUSHBUTTON)
    std::optional<TextAlign> align;  // text statics and edits
    bool multiline = false;          // edits: the text wraps onto more lines
    bool no_prefix = false;          // text statics: '&' shows as itself (SS_NOPREFIX)
    // Text statics: their text as shown ('&' prefixes removed), broken into lines the way the
    // control's width and font break it, and the pixels each line covers.
    std::vector<std::u16string> lines;
    std::vector<int> line_widths;
    int template_id = 0;          // dialogs loaded by resource id
    std::u16string message;       // message boxes: the text
    UINT icon = 0;                // message boxes: MB_ICONHAND ... or 0
    std::optional<FontRef> font;  // WM_SETFONT; none for the system font
    // Set when the program's answer to the colour query differs from the default colours.
    std::optional<Colors> colors;
    // What program code drew into the window since it last painted itself (BeginPaint on the
    // window, or GetDC); the window's own look is its text, font and colours above.
    std::vector<PaintOp> painted;
    std::vector<WindowNode> children;

    // The first descendant with this control id (depth first), or null.
    const WindowNode* Find(int control_id) const;
    bool operator==(const WindowNode&) const = default;
};

// A soft key or an item of a menu.
struct MenuEntry {
    std::u16string text;  // as in the resource, '&' included
    int id = 0;           // 0 for popups and separators
    bool popup = false;
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuEntry> items;  // a popup's items
    bool operator==(const MenuEntry&) const = default;
};

// The title bar across the top of the screen, for the window in front.
struct TitleBar {
    bool visible = true;  // SHFS_HIDETASKBAR hides it
    std::u16string title;
    int button = 0;  // IDOK ("ok"), IDCANCEL ("X") or 0 for none
    bool start_icon = true;
    bool operator==(const TitleBar&) const = default;
};

// The menu bar across the bottom of the screen, for the window in front.
struct MenuBar {
    HWND owner = nullptr;  // receives the soft keys' commands
    std::vector<MenuEntry> soft_keys;
    bool sip_button = true;
    int open = -1;  // the soft key whose popup is open, -1 for none
    bool operator==(const MenuBar&) const = default;
};

// Pixel geometry of the shell's bars.
inline constexpr int kTitleBarHeight = 26;
inline constexpr int kMenuBarHeight = 26;
inline constexpr int kTitleButtonWidth = 26;  // at the right end of the title bar
inline constexpr int kSipButtonWidth = 30;    // in the middle of the menu bar
inline constexpr int kMenuItemHeight = 18;    // items of an open popup
inline constexpr int kMenuWidth = 140;

struct Screen {
    int width = 0;
    int height = 0;
    std::vector<WindowNode> windows;  // visible top-level windows, front first
    HWND foreground = nullptr;
    HWND focus = nullptr;
    // The shell's bars as they are for the window in front; a window the shell does not manage
    // (no SHInitDialog, no menu bar) leaves the title bar with its title only and no menu bar.
    TitleBar title_bar;
    std::optional<MenuBar> menu_bar;
    bool shell = false;  // the window in front was set up by SHInitDialog or has a menu bar

    const WindowNode* Foreground() const;
    // A control of the foreground window.
    const WindowNode* Find(int control_id) const;
    bool operator==(const Screen&) const = default;
};

Screen TakeScreenSnapshot();
// A plain-text picture of the screen (a character grid of the front window) and an outline of
// every visible window with its controls.
std::string RenderScreen(const Screen& screen);
std::string ScreenToJson(const Screen& screen);

// Receives the screen whenever it has changed and the GUI thread turns idle.
class ScreenSink {
  public:
    virtual ~ScreenSink() = default;
    virtual void Publish(const Screen& screen) = 0;
};
void SetScreenSink(ScreenSink* sink);

// Screen size in pixels (240 x 320 at start). SetScreenSize only changes the size; RotateScreen
// swaps it and tells the calling thread's top-level windows: windows the shell sized
// (SHInitDialog, maximised property sheets) are sized again, and every other top-level window
// gets WM_SIZE with its size. The device's `rotate` verb delivers InputEvent::Rotate to the GUI
// thread, which calls it there.
void SetScreenSize(int width, int height);
void RotateScreen();

// Where a tap at this screen pixel lands in the shell's bars, hit-tested against the snapshot.
struct ChromeHit {
    enum Kind { None, TitleButton, SoftKey, MenuItem, SipButton, Outside } kind = None;
    int index = -1;  // SoftKey: the soft key; MenuItem: the item of the open popup
};
ChromeHit HitTestChrome(const Screen& screen, int x, int y);
// The rectangles of the bars' parts for a screen (for pictures and for taps).
RECT TitleButtonRect(const Screen& screen);
RECT SoftKeyRect(const Screen& screen, int index);
RECT OpenMenuItemRect(const Screen& screen, int item);

}  // namespace platform::user
