// The scripted user: a test's hands and eyes on the headless screen.
//
// A script is a list of steps that run whenever the program waits for input, in order: checks of
// what is on the screen, and actions a person would take. A step that does not match fails the
// test with a picture of the screen and ends every modal loop, so the program unwinds instead of
// waiting; a script that runs out while the program still waits fails the same way.
//
//   ScriptedUser user;
//   user.ExpectDialog(119).Type(1123, u"secret").Click(IDOK)
//       .ExpectMessageBox(u"Oops...", u"Passwords do not match").Answer(IDOK)
//       .Escape();
//   DialogBoxParamW(instance, MAKEINTRESOURCEW(119), nullptr, PasswordProc, 0);
//   user.Finish();
//
// Controls are named by id in the window in front. A watchdog ends the test process if the
// program stops coming back for input (for example an endless loop after a failed step).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host/input.h"
#include "platform/host/screen.h"

namespace platform::testing {

using platform::user::Screen;
using platform::user::WindowNode;

class ScriptedUser : public platform::user::InputSource {
  public:
    // Becomes the input source of the calling thread until destroyed.
    ScriptedUser();
    ~ScriptedUser() override;
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // ---- What the user expects to see
    // The dialog in front, by resource template id or by title.
    ScriptedUser& ExpectDialog(int template_id);
    ScriptedUser& ExpectDialog(std::u16string_view title);
    // A message box in front with this caption and text (and icon: MB_ICONHAND ...).
    ScriptedUser& ExpectMessageBox(std::u16string_view caption, std::u16string_view text);
    ScriptedUser& ExpectMessageBox(std::u16string_view caption, std::u16string_view text,
                                   UINT icon);
    // Controls of the window in front. Password edits show their password characters.
    ScriptedUser& ExpectText(int control, std::u16string_view text);
    ScriptedUser& ExpectChecked(int control, bool checked = true);
    ScriptedUser& ExpectVisible(int control, bool visible = true);
    ScriptedUser& ExpectEnabled(int control, bool enabled = true);
    ScriptedUser& ExpectFocus(int control);
    ScriptedUser& ExpectSelection(int control, std::u16string_view item);
    ScriptedUser& ExpectImage(int control, int resource_id);
    // Text the program drew on a control (or, with control 0, on the window in front), exactly
    // as it passed it to DrawTextW (prefix '&' removed unless DT_NOPREFIX).
    ScriptedUser& ExpectPainted(int control, std::u16string_view text);
    // The colours a control paints itself with, as the program's colour query answered: the
    // brush's colour and the colour behind the text. Control 0 is the window in front.
    ScriptedUser& ExpectColors(int control, COLORREF background, COLORREF text_background);
    // The title bar and the soft keys of the menu bar of the window in front ('&' not shown).
    ScriptedUser& ExpectTitle(std::u16string_view title);
    ScriptedUser& ExpectSoftKeys(std::vector<std::u16string> labels);
    // Any other check; `what` names it in a failure.
    ScriptedUser& Expect(std::string what, std::function<bool(const Screen&)> check);

    // ---- What the user does
    // Taps the control (it takes the focus) and types the text; "\r" is Enter, "\b" backspace.
    ScriptedUser& Type(int control, std::u16string_view text);
    // Types into whatever has the focus.
    ScriptedUser& Type(std::u16string_view text);
    // Taps the middle of a control; fails if it is hidden, disabled or covered.
    ScriptedUser& Click(int control);
    // Picks an item of a combo box or list box by its text.
    ScriptedUser& Pick(int control, std::u16string_view item);
    ScriptedUser& Tap(int x, int y);
    ScriptedUser& Key(UINT vk);
    ScriptedUser& Enter() { return Key(VK_RETURN); }
    ScriptedUser& Escape() { return Key(VK_ESCAPE); }
    // A soft key or menu item, by command id or by label ('&' may be left out). By label, a
    // soft key with a popup opens it, and any item of the menu bar's menus is chosen directly.
    // When the window in front has a menu bar, the id or label must be one of its items.
    ScriptedUser& Choose(int command);
    ScriptedUser& Choose(std::u16string_view label);
    // Taps the title bar's "ok" or "X" button; fails if the window in front has none.
    ScriptedUser& TapTitleButton();
    // Taps the tab with this title of the property sheet in front.
    ScriptedUser& ChooseTab(std::u16string_view title);
    // Turns the screen (portrait <-> landscape).
    ScriptedUser& Rotate();
    // Presses a button of the message box in front.
    ScriptedUser& Answer(int button);
    // Asks the window in front to close.
    ScriptedUser& Close();
    // Lets time pass on the fake clock (platform/host/clock_seam.h); due timers fire on the way.
    ScriptedUser& Wait(DWORD ms);
    // Runs code at this point of the script (for example to change what the program will read).
    ScriptedUser& Do(std::function<void()> action);

    // Fails the test if steps are left; stops the watchdog.
    void Finish();
    // The screen as the last step saw it.
    const Screen& LastScreen() const { return last_screen_; }
    bool Failed() const { return failed_; }
    // How long the program may stay away from the input source before the watchdog ends the
    // test process (30 s unless changed).
    void SetWatchdog(std::chrono::milliseconds limit);

    platform::user::InputResult Next(const platform::user::IdleState& idle) override;

  private:
    struct Outcome;
    using Run = std::function<Outcome(const Screen&, const platform::user::IdleState&)>;
    struct Step {
        std::string description;
        Run run;
    };

    ScriptedUser& Add(std::string description, Run run);
    void Fail(const std::string& step, const std::string& why, const Screen& screen);
    void Watch();

    std::deque<Step> steps_;
    std::atomic<int> step_number_{0};
    bool failed_ = false;
    bool finished_ = false;
    int calls_after_failure_ = 0;
    Screen last_screen_;
    platform::user::InputSource* previous_ = nullptr;

    // The watchdog.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<unsigned long> progress_{0};
    std::chrono::milliseconds limit_{30000};
    bool stop_ = false;
    std::string last_picture_;
    std::thread watchdog_;
};

}  // namespace platform::testing
