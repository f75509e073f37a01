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

struct WindowNode {
    HWND hwnd = nullptr;
    std::u16string class_name;  // "#32770" for dialogs and message boxes
    // "dialog", "messagebox", "window", "static", "button", "checkbox", "radio", "groupbox",
    // "edit", "combobox", "listbox"
    std::string kind;
    int id = 0;
    RECT rect{};  // screen pixels
    DWORD style = 0;
    std::u16string text;  // password edits show their password character instead
    bool visible = false;
    bool enabled = false;
    bool focused = false;
    std::optional<int> checked;         // BST_* of check boxes and radio buttons
    std::vector<std::u16string> items;  // combo and list boxes
    std::optional<int> selection;       // index, -1 for none
    std::optional<ImageRef> image;      // SS_BITMAP / SS_ICON statics
    int template_id = 0;                // dialogs loaded by resource id
    std::u16string message;             // message boxes: the text
    UINT icon = 0;                      // message boxes: MB_ICONHAND ... or 0
    std::vector<WindowNode> children;

    // The first descendant with this control id (depth first), or null.
    const WindowNode* Find(int control_id) const;
    bool operator==(const WindowNode&) const = default;
};

struct Screen {
    int width = 0;
    int height = 0;
    std::vector<WindowNode> windows;  // visible top-level windows, front first
    HWND foreground = nullptr;
    HWND focus = nullptr;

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

// Screen size in pixels (240 x 320 at start); rotation swaps it.
void SetScreenSize(int width, int height);

}  // namespace platform::user
