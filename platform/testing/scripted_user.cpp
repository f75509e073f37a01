/*
 * Drives a program under test as a scripted user. The object installs itself as the input source,
 * and each time the program waits for input, Next takes a screen snapshot and runs the queued
 * steps in order. Expectation steps inspect the snapshot and pass within the same wait, action
 * steps hand back one input event, and Wait keeps its step and asks to be called again. Any
 * failure records a test failure and gives up every later wait. A watchdog thread aborts the
 * process when the program stops coming back for input, and Finish stops the watchdog and reports
 * steps left unrun.
 */
#include "scripted_user.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/host/clock_seam.h"
#include "platform/host/strings.h"

namespace platform::testing {

using platform::user::IdleState;
using platform::user::InputEvent;
using platform::user::InputResult;

// The result of running one step against a snapshot. Pass consumes the step and lets the next one
// run within the same wait, Deliver consumes it and returns its event, Again keeps it for the next
// wait, and Fail carries the reason shown in the test failure.
struct ScriptedUser::Outcome {
    enum Kind { Pass, Deliver, Again, Fail } kind = Pass;
    InputEvent event{};
    std::string why{};

    static Outcome Passed() { return {}; }
    static Outcome Send(InputEvent e) { return {Deliver, std::move(e), {}}; }
    static Outcome Later() { return {Again, {}, {}}; }
    static Outcome Failed(std::string why) { return {Fail, {}, std::move(why)}; }
};

namespace {

std::string U8(std::u16string_view text) {
    return Utf16ToUtf8(text);
}

std::string Quote(std::u16string_view text) {
    return "\"" + U8(text) + "\"";
}

// Names the standard message box icon flags for failure text; 0 reads "no icon" and any other
// value reads as its decimal number.
std::string IconName(UINT icon) {
    switch (icon) {
        case 0:
            return "no icon";
        case MB_ICONHAND:
            return "MB_ICONHAND";
        case MB_ICONQUESTION:
            return "MB_ICONQUESTION";
        case MB_ICONEXCLAMATION:
            return "MB_ICONEXCLAMATION";
        case MB_ICONASTERISK:
            return "MB_ICONASTERISK";
        default:
            return "icon " + std::to_string(icon);
    }
}

// Describes the foreground window for failure messages. It adds the template id only when that is
// nonzero, and the message text and icon only for message boxes.
std::string Front(const Screen& s) {
    const WindowNode* f = s.Foreground();
    if (f == nullptr) {
        return "no window is in front";
    }
    std::ostringstream out;
    out << "in front is a " << f->kind;
    if (f->template_id != 0) {
        out << " (template " << f->template_id << ")";
    }
    out << " titled " << Quote(f->text);
    if (f->kind == "messagebox") {
        out << " saying " << Quote(f->message) << " with " << IconName(f->icon);
    }
    return out.str();
}

// A control of the window in front, or why there is none.
const WindowNode* Control(const Screen& s, int id, std::string& why) {
    // A control is looked up only when some window is in front, so the reason tells an empty
    // screen apart from a missing id.
    if (s.Foreground() == nullptr) {
        why = "no window is in front";
        return nullptr;
    }
    const WindowNode* n = s.Find(id);
    if (n == nullptr) {
        why = "the window in front has no control " + std::to_string(id);
    }
    return n;
}

// Depth-first search of a node's subtree for a window handle, so that a hit-test result or the
// focus on any child of a control counts as the control itself.
bool Within(const WindowNode& n, HWND hwnd) {
    if (n.hwnd == hwnd) {
        return true;
    }
    for (const WindowNode& child : n.children) {
        if (Within(child, hwnd)) {
            return true;
        }
    }
    return false;
}

// Removes the '&' before each mnemonic character. "&Cancel" gives "Cancel", "A&&B" gives "A&B"
// because the second '&' is the character kept, and a trailing '&' stays.
std::u16string Plain(std::u16string_view label) {
    std::u16string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == u'&' && i + 1 < label.size()) {
            ++i;
        }
        out += label[i];
    }
    return out;
}

// Searches menu entries and their nested items recursively. With an empty label it matches a
// non-popup entry by id; with a label it matches the raw text or the text with mnemonics removed,
// ignoring the id. Separators never match, but their nested items are still searched.
bool MenuHas(const std::vector<platform::user::MenuEntry>& entries, int id,
             std::u16string_view label) {
    for (const auto& e : entries) {
        if (!e.separator && ((label.empty() && !e.popup && e.id == id) ||
                             (!label.empty() && (e.text == label || Plain(e.text) == label)))) {
            return true;
        }
        if (MenuHas(e.items, id, label)) {
            return true;
        }
    }
    return false;
}

// Lists the soft key labels without mnemonics for failure messages, or says that there is no menu
// bar.
std::string SoftKeysText(const Screen& s) {
    if (!s.menu_bar) {
        return "no menu bar";
    }
    std::string out;
    for (const auto& key : s.menu_bar->soft_keys) {
        out += (out.empty() ? "" : ", ") + Quote(Plain(key.text));
    }
    return "soft keys [" + out + "]";
}

// The window a check names: a control of the window in front, or the window itself for 0.
const WindowNode* Target(const Screen& s, int id, std::string& why) {
    // Id 0 names the foreground window itself, which lets painting and colour checks look at the
    // window rather than one of its controls.
    if (id == 0) {
        const WindowNode* f = s.Foreground();
        if (f == nullptr) {
            why = "no window is in front";
        }
        return f;
    }
    return Control(s, id, why);
}

// The tab strip of the property sheet in front.
const WindowNode* Tabs(const WindowNode& n) {
    // Returns the first visible tab strip found depth-first; a hidden node of that kind is
    // skipped, but its children are still searched.
    if (n.kind == "tabs" && n.visible) {
        return &n;
    }
    for (const WindowNode& child : n.children) {
        if (const WindowNode* found = Tabs(child); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

// Integer midpoint of the rectangle: left 10, top 20, right 51, bottom 34 gives the point 30, 27.
POINT Middle(const RECT& r) {
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Whether a person could tap this control; why not, otherwise.
std::string Untappable(const WindowNode& n) {
    // An empty result means a tap would reach the control. Otherwise the text gives the reason,
    // checked in this order: hidden, disabled, then covered.
    if (!n.visible) {
        return "control " + std::to_string(n.id) + " is hidden";
    }
    if (!n.enabled) {
        return "control " + std::to_string(n.id) + " is disabled";
    }
    const POINT p = Middle(n.rect);
    // Hit-tests the real windows at the control's middle, so a control lying under another window
    // fails here instead of a tap being sent to the wrong one.
    HWND hit = WindowFromPoint(p);
    if (!Within(n, hit)) {
        return "a tap at " + std::to_string(p.x) + "," + std::to_string(p.y) + " on control " +
               std::to_string(n.id) + " does not reach it (it lands on control " +
               std::to_string(GetDlgCtrlID(hit)) + ")";
    }
    return {};
}

}  // namespace

// The previous input source is kept so the destructor can put it back; the watchdog starts at once
// but stays unarmed until the first wait.
ScriptedUser::ScriptedUser() {
    previous_ = platform::user::SetInputSource(this);
    watchdog_ = std::thread([this] { Watch(); });
}

// Finish runs here only if the test did not call it; the input source is restored in every case.
ScriptedUser::~ScriptedUser() {
    if (!finished_) {
        Finish();
    }
    platform::user::SetInputSource(previous_);
}

// The notification wakes the watchdog so that its next comparison uses the new limit.
void ScriptedUser::SetWatchdog(std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
    wake_.notify_all();
}

// Polls every 100 ms while holding the mutex, which the wait releases. Each change of progress_
// restarts the clock. When progress_ stays unchanged for longer than limit_, the watchdog prints
// the last rendered screen and aborts.
void ScriptedUser::Watch() {
    std::unique_lock lock(mutex_);
    unsigned long seen = progress_;
    auto since = std::chrono::steady_clock::now();
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(100));
        const unsigned long now = progress_;
        if (now != seen || now == 0) {
            // Armed once the program first waits for the user.
            seen = now;
            since = std::chrono::steady_clock::now();
            continue;
        }
        // limit_ is read under the same lock that SetWatchdog holds while writing it.
        if (std::chrono::steady_clock::now() - since > limit_) {
            std::fprintf(stderr,
                         "ScriptedUser watchdog: the program has not come back for input for "
                         "%lld ms after step %d. The screen when it last did:\n%s\n",
                         static_cast<long long>(limit_.count()), step_number_.load(),
                         last_picture_.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }
}

// The watchdog is stopped and joined before the finished_ check, so a second call finds nothing to
// join and returns.
void ScriptedUser::Finish() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    if (watchdog_.joinable()) {
        watchdog_.join();
    }
    if (finished_) {
        return;
    }
    finished_ = true;
    if (failed_) {
        // The failed script ended the modal loops with WM_QUIT; it must not end the next test's.
        MSG msg{};
        // Removes every WM_QUIT already queued for this thread.
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    // Leftover steps are reported only when nothing failed; a failure has already been reported
    // and has cleared the queue.
    if (!steps_.empty() && !failed_) {
        std::string left;
        for (const Step& s : steps_) {
            left += "\n  " + s.description;
        }
        ADD_FAILURE() << "The program finished before the script did. Steps not run:" << left
                      << "\nThe screen at the last step:\n"
                      << platform::user::RenderScreen(last_screen_);
    }
}

// Marks the script failed, which makes every later Next give up, and reports the step together
// with the rendered screen it was judged on.
void ScriptedUser::Fail(const std::string& step, const std::string& why, const Screen& screen) {
    failed_ = true;
    ADD_FAILURE() << "Step " << step_number_ << ", " << step << ": " << why << "\n"
                  << platform::user::RenderScreen(screen);
}

// Called by the program each time it waits for input; returns the next event, a request to be
// asked again, or GiveUp.
InputResult ScriptedUser::Next(const IdleState& idle) {
    // Every call counts as progress for the watchdog, including calls after a failure.
    ++progress_;
    if (failed_) {
        // Every further wait ends at once; a program that keeps waiting is stuck in a loop.
        if (++calls_after_failure_ > 1000) {
            std::fprintf(stderr,
                         "ScriptedUser: the program keeps waiting for input after the "
                         "script failed\n");
            std::abort();
        }
        return InputResult::GiveUp();
    }
    // Loops so that passing checks and Do steps run one after another within a single wait, each
    // against a fresh snapshot, until a step delivers an event, asks to wait or fails.
    for (;;) {
        Screen screen = platform::user::TakeScreenSnapshot();
        last_screen_ = screen;
        {
            // last_picture_ is read by the watchdog thread, so it is written under the mutex.
            std::lock_guard lock(mutex_);
            last_picture_ = platform::user::RenderScreen(screen);
        }
        // Running out of steps while the program still waits is a failure, numbered as one step
        // past the last.
        if (steps_.empty()) {
            step_number_ += 1;
            Fail("end of the script",
                 "the program waits for input (" + std::to_string(idle.modal_depth) +
                     " modal loop(s) running) but the script has no more steps",
                 screen);
            return InputResult::GiveUp();
        }
        Step& step = steps_.front();
        Outcome outcome = step.run(screen, idle);
        switch (outcome.kind) {
            case Outcome::Pass:
                steps_.pop_front();
                step_number_ += 1;
                continue;
            case Outcome::Deliver:
                steps_.pop_front();
                step_number_ += 1;
                return InputResult::Deliver(std::move(outcome.event));
            // Again leaves the step at the front and its number unchanged, so the same step runs
            // again on the next wait.
            case Outcome::Again:
                return InputResult::Again();
            // step_number_ is raised before Fail is called, so a failure in the first step is
            // reported as Step 1.
            case Outcome::Fail:
                step_number_ += 1;
                Fail(step.description, outcome.why, screen);
                // Clearing the queue keeps Finish from reporting these steps as unrun.
                steps_.clear();
                return InputResult::GiveUp();
        }
    }
}

// Every builder method ends here. The description is what failure messages and the unrun-steps
// report show, and the returned reference allows calls to be chained.
ScriptedUser& ScriptedUser::Add(std::string description, Run run) {
    steps_.push_back({std::move(description), std::move(run)});
    return *this;
}

// ---- Expectations

ScriptedUser& ScriptedUser::ExpectDialog(int template_id) {
    // Passes only when the foreground window is of kind dialog and was created from this template
    // id.
    return Add("ExpectDialog(" + std::to_string(template_id) + ")",
               [template_id](const Screen& s, const IdleState&) {
                   const WindowNode* f = s.Foreground();
                   if (f != nullptr && f->kind == "dialog" && f->template_id == template_id) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("expected dialog " + std::to_string(template_id) +
                                          ", but " + Front(s));
               });
}

ScriptedUser& ScriptedUser::ExpectDialog(std::u16string_view title) {
    // The title is copied into the lambda because the string_view argument need not outlive this
    // call; the other builders copy their text for the same reason.
    return Add("ExpectDialog(" + Quote(title) + ")", [title = std::u16string(title)](
                                                         const Screen& s, const IdleState&) {
        const WindowNode* f = s.Foreground();
        if (f != nullptr && f->kind == "dialog" && f->text == title) {
            return Outcome::Passed();
        }
        return Outcome::Failed("expected the dialog " + Quote(title) + ", but " + Front(s));
    });
}

ScriptedUser& ScriptedUser::ExpectMessageBox(std::u16string_view caption,
                                             std::u16string_view text) {
    // Ignores the icon; the overload below also requires it to match.
    return Add("ExpectMessageBox(" + Quote(caption) + ", " + Quote(text) + ")",
               [caption = std::u16string(caption), text = std::u16string(text)](const Screen& s,
                                                                                const IdleState&) {
                   const WindowNode* f = s.Foreground();
                   if (f != nullptr && f->kind == "messagebox" && f->text == caption &&
                       f->message == text) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("expected a message box " + Quote(caption) + " saying " +
                                          Quote(text) + ", but " + Front(s));
               });
}

ScriptedUser& ScriptedUser::ExpectMessageBox(std::u16string_view caption, std::u16string_view text,
                                             UINT icon) {
    return Add(
        "ExpectMessageBox(" + Quote(caption) + ", " + Quote(text) + ", " + IconName(icon) + ")",
        [caption = std::u16string(caption), text = std::u16string(text), icon](const Screen& s,
                                                                               const IdleState&) {
            const WindowNode* f = s.Foreground();
            if (f != nullptr && f->kind == "messagebox" && f->text == caption &&
                f->message == text && f->icon == icon) {
                return Outcome::Passed();
            }
            return Outcome::Failed("expected a message box " + Quote(caption) + " saying " +
                                   Quote(text) + " with " + IconName(icon) + ", but " + Front(s));
        });
}

ScriptedUser& ScriptedUser::ExpectText(int control, std::u16string_view text) {
    return Add("ExpectText(" + std::to_string(control) + ", " + Quote(text) + ")",
               [control, text = std::u16string(text)](const Screen& s, const IdleState&) {
                   std::string why;
                   // Fails when no window is in front or the window has no such control; otherwise
                   // compares the control's text exactly.
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   if (n->text == text) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("control " + std::to_string(control) + " shows " +
                                          Quote(n->text));
               });
}

ScriptedUser& ScriptedUser::ExpectChecked(int control, bool checked) {
    return Add("ExpectChecked(" + std::to_string(control) + (checked ? ", true)" : ", false)"),
               [control, checked](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   // An empty checked value means the control has no check state at all. Only
                   // BST_CHECKED counts as checked, so an indeterminate box satisfies
                   // ExpectChecked(id, false).
                   if (!n->checked) {
                       return Outcome::Failed("control " + std::to_string(control) + " is a " +
                                              n->kind + ", it cannot be checked");
                   }
                   if ((*n->checked == BST_CHECKED) == checked) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("control " + std::to_string(control) + " is " +
                                          (checked ? "not checked" : "checked"));
               });
}

ScriptedUser& ScriptedUser::ExpectVisible(int control, bool visible) {
    return Add("ExpectVisible(" + std::to_string(control) + (visible ? ", true)" : ", false)"),
               [control, visible](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   if (n->visible == visible) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("control " + std::to_string(control) + " is " +
                                          (visible ? "hidden" : "visible"));
               });
}

ScriptedUser& ScriptedUser::ExpectEnabled(int control, bool enabled) {
    return Add("ExpectEnabled(" + std::to_string(control) + (enabled ? ", true)" : ", false)"),
               [control, enabled](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   if (n->enabled == enabled) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("control " + std::to_string(control) + " is " +
                                          (enabled ? "disabled" : "enabled"));
               });
}

ScriptedUser& ScriptedUser::ExpectFocus(int control) {
    return Add("ExpectFocus(" + std::to_string(control) + ")", [control](const Screen& s,
                                                                         const IdleState&) {
        std::string why;
        const WindowNode* n = Control(s, control, why);
        if (n == nullptr) {
            return Outcome::Failed(why);
        }
        // Passes when the focus is on the control or on any of its child windows.
        if (s.focus != nullptr && Within(*n, s.focus)) {
            return Outcome::Passed();
        }
        return Outcome::Failed("the focus is on control " + std::to_string(GetDlgCtrlID(s.focus)) +
                               ", not on " + std::to_string(control));
    });
}

ScriptedUser& ScriptedUser::ExpectSelection(int control, std::u16string_view item) {
    return Add("ExpectSelection(" + std::to_string(control) + ", " + Quote(item) + ")",
               [control, item = std::u16string(item)](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   // A missing selection becomes -1 and reads as no selection. Otherwise the
                   // selected index must name an item equal to the expected text.
                   const int sel = n->selection.value_or(-1);
                   if (sel >= 0 && sel < static_cast<int>(n->items.size()) &&
                       n->items[static_cast<std::size_t>(sel)] == item) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed(
                       "control " + std::to_string(control) + " has " +
                       (sel < 0 ? std::string("no selection")
                                : "selected " + Quote(n->items[static_cast<std::size_t>(sel)])));
               });
}

ScriptedUser& ScriptedUser::ExpectImage(int control, int resource_id) {
    return Add(
        "ExpectImage(" + std::to_string(control) + ", " + std::to_string(resource_id) + ")",
        [control, resource_id](const Screen& s, const IdleState&) {
            std::string why;
            const WindowNode* n = Control(s, control, why);
            if (n == nullptr) {
                return Outcome::Failed(why);
            }
            // Only the resource id is compared; the image kind appears only in the failure text.
            if (n->image && n->image->id == resource_id) {
                return Outcome::Passed();
            }
            return Outcome::Failed("control " + std::to_string(control) + " shows " +
                                   (n->image ? n->image->kind + " " + std::to_string(n->image->id)
                                             : std::string("no image")));
        });
}

ScriptedUser& ScriptedUser::ExpectPainted(int control, std::u16string_view text) {
    return Add("ExpectPainted(" + std::to_string(control) + ", " + Quote(text) + ")",
               [control, text = std::u16string(text)](const Screen& s, const IdleState&) {
                   std::string why;
                   // Control 0 checks text painted on the foreground window itself. Only
                   // operations of kind text count, and the failure lists every painted text seen.
                   const WindowNode* n = Target(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   std::string seen;
                   for (const auto& op : n->painted) {
                       if (op.kind != "text") {
                           continue;
                       }
                       if (op.text == text) {
                           return Outcome::Passed();
                       }
                       seen += (seen.empty() ? "" : ", ") + Quote(op.text);
                   }
                   return Outcome::Failed(
                       "control " + std::to_string(control) + " has " +
                       (seen.empty() ? std::string("no painted text") : "painted " + seen));
               });
}

ScriptedUser& ScriptedUser::ExpectColors(int control, COLORREF background,
                                         COLORREF text_background) {
    return Add("ExpectColors(" + std::to_string(control) + ", " + std::to_string(background) +
                   ", " + std::to_string(text_background) + ")",
               [control, background, text_background](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Target(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   // Both colours must match, and a control with no recorded colours always fails;
                   // the values print as decimal COLORREF numbers.
                   if (n->colors && n->colors->background == background &&
                       n->colors->text_background == text_background) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed(
                       "control " + std::to_string(control) +
                       (n->colors ? " has background " + std::to_string(n->colors->background) +
                                        " and text background " +
                                        std::to_string(n->colors->text_background)
                                  : std::string(" has the default colours")));
               });
}

ScriptedUser& ScriptedUser::ExpectTitle(std::u16string_view title) {
    return Add("ExpectTitle(" + Quote(title) + ")",
               [title = std::u16string(title)](const Screen& s, const IdleState&) {
                   // A hidden title bar fails even when its title matches.
                   if (s.title_bar.visible && s.title_bar.title == title) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("the title bar shows " + Quote(s.title_bar.title) +
                                          (s.title_bar.visible ? "" : " (hidden)"));
               });
}

ScriptedUser& ScriptedUser::ExpectSoftKeys(std::vector<std::u16string> labels) {
    std::string list;
    for (const auto& l : labels) {
        list += (list.empty() ? "" : ", ") + Quote(l);
    }
    return Add("ExpectSoftKeys({" + list + "})",
               [labels = std::move(labels)](const Screen& s, const IdleState&) {
                   // The labels are compared after mnemonic removal, in order and in count; with
                   // no menu bar even an empty list fails.
                   std::vector<std::u16string> keys;
                   if (s.menu_bar) {
                       for (const auto& key : s.menu_bar->soft_keys) {
                           keys.push_back(Plain(key.text));
                       }
                   }
                   if (s.menu_bar && keys == labels) {
                       return Outcome::Passed();
                   }
                   return Outcome::Failed("the menu bar has " + SoftKeysText(s));
               });
}

ScriptedUser& ScriptedUser::Expect(std::string what, std::function<bool(const Screen&)> check) {
    return Add("Expect(" + what + ")",
               [what, check = std::move(check)](const Screen& s, const IdleState&) {
                   // The `what` description is reused in the failure text.
                   return check(s) ? Outcome::Passed() : Outcome::Failed(what + " does not hold");
               });
}

// ---- Actions

ScriptedUser& ScriptedUser::Click(int control) {
    return Add("Click(" + std::to_string(control) + ")",
               [control](const Screen& s, const IdleState&) {
                   std::string why;
                   // Fails instead of tapping when the control is hidden, disabled or covered;
                   // otherwise delivers a tap at its middle.
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   if (std::string no = Untappable(*n); !no.empty()) {
                       return Outcome::Failed(no);
                   }
                   const POINT p = Middle(n->rect);
                   return Outcome::Send(InputEvent::Tap(p.x, p.y));
               });
}

ScriptedUser& ScriptedUser::Type(int control, std::u16string_view text) {
    // Queues two steps. The first is the click, renamed so that a failure there reads as this
    // Type. The second is the typing, which runs on a later wait after the program has handled the
    // tap, and which requires the focus to have landed inside the control.
    Click(control);
    steps_.back().description = "Type(" + std::to_string(control) + ", " + Quote(text) + ")";
    return Add("Type(" + std::to_string(control) + ", " + Quote(text) + ")",
               [control, text = std::u16string(text)](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   if (s.focus == nullptr || !Within(*n, s.focus)) {
                       return Outcome::Failed("tapping control " + std::to_string(control) +
                                              " did not give it the focus");
                   }
                   return Outcome::Send(InputEvent::Type(text));
               });
}

ScriptedUser& ScriptedUser::Type(std::u16string_view text) {
    // Types into whatever has the focus, with no checks.
    return Add("Type(" + Quote(text) + ")",
               [text = std::u16string(text)](const Screen&, const IdleState&) {
                   return Outcome::Send(InputEvent::Type(text));
               });
}

ScriptedUser& ScriptedUser::Pick(int control, std::u16string_view item) {
    return Add("Pick(" + std::to_string(control) + ", " + Quote(item) + ")",
               [control, item = std::u16string(item)](const Screen& s, const IdleState&) {
                   std::string why;
                   const WindowNode* n = Control(s, control, why);
                   if (n == nullptr) {
                       return Outcome::Failed(why);
                   }
                   // Only combo boxes and list boxes accept Pick. The item is matched exactly, and
                   // the index of its first match is delivered together with the control id.
                   if (n->kind != "combobox" && n->kind != "listbox") {
                       return Outcome::Failed("control " + std::to_string(control) + " is a " +
                                              n->kind + ", not a combo box or list box");
                   }
                   if (!n->visible || !n->enabled) {
                       return Outcome::Failed("control " + std::to_string(control) + " is " +
                                              (n->visible ? "disabled" : "hidden"));
                   }
                   for (std::size_t i = 0; i < n->items.size(); ++i) {
                       if (n->items[i] == item) {
                           return Outcome::Send(InputEvent::Pick(control, static_cast<int>(i)));
                       }
                   }
                   std::string items;
                   for (const auto& i : n->items) {
                       items += (items.empty() ? "" : ", ") + Quote(i);
                   }
                   return Outcome::Failed("control " + std::to_string(control) + " has no item " +
                                          Quote(item) + " (items: " + items + ")");
               });
}

ScriptedUser& ScriptedUser::Tap(int x, int y) {
    // Taps raw screen coordinates without checking what lies there.
    return Add(
        "Tap(" + std::to_string(x) + ", " + std::to_string(y) + ")",
        [x, y](const Screen&, const IdleState&) { return Outcome::Send(InputEvent::Tap(x, y)); });
}

ScriptedUser& ScriptedUser::Key(UINT vk) {
    return Add("Key(" + std::to_string(vk) + ")", [vk](const Screen&, const IdleState&) {
        return Outcome::Send(InputEvent::Key(vk));
    });
}

ScriptedUser& ScriptedUser::Choose(int command) {
    return Add(
        "Choose(" + std::to_string(command) + ")", [command](const Screen& s, const IdleState&) {
            // Choose requires a window in front in every case.
            if (s.Foreground() == nullptr) {
                return Outcome::Failed("no window is in front");
            }
            // The command is checked only when a menu bar exists; without one it is sent
            // unchecked.
            if (s.menu_bar && !MenuHas(s.menu_bar->soft_keys, command, u"")) {
                return Outcome::Failed("the menu bar has no item " + std::to_string(command) +
                                       " (" + SoftKeysText(s) + ")");
            }
            return Outcome::Send(InputEvent::Choose(command));
        });
}

ScriptedUser& ScriptedUser::Choose(std::u16string_view label) {
    return Add("Choose(" + Quote(label) + ")",
               [label = std::u16string(label)](const Screen& s, const IdleState&) {
                   if (s.Foreground() == nullptr) {
                       return Outcome::Failed("no window is in front");
                   }
                   // Choosing by label needs a menu bar, unlike choosing by command.
                   if (!s.menu_bar || !MenuHas(s.menu_bar->soft_keys, 0, label)) {
                       return Outcome::Failed("the menu bar has no item " + Quote(label) + " (" +
                                              SoftKeysText(s) + ")");
                   }
                   return Outcome::Send(InputEvent::Choose(label));
               });
}

ScriptedUser& ScriptedUser::TapTitleButton() {
    return Add("TapTitleButton()", [](const Screen& s, const IdleState&) {
        // Needs the shell, a visible title bar and a nonzero title button; the tap goes to the
        // middle of TitleButtonRect.
        if (!s.shell || !s.title_bar.visible || s.title_bar.button == 0) {
            return Outcome::Failed("the title bar has no ok or X button; " + Front(s));
        }
        const POINT p = Middle(platform::user::TitleButtonRect(s));
        return Outcome::Send(InputEvent::Tap(p.x, p.y));
    });
}

ScriptedUser& ScriptedUser::ChooseTab(std::u16string_view title) {
    return Add("ChooseTab(" + Quote(title) + ")", [title = std::u16string(title)](
                                                      const Screen& s, const IdleState&) {
        const WindowNode* f = s.Foreground();
        const WindowNode* tabs = f != nullptr ? Tabs(*f) : nullptr;
        if (tabs == nullptr) {
            return Outcome::Failed("no property sheet with tabs is in front; " + Front(s));
        }
        for (std::size_t i = 0; i < tabs->items.size(); ++i) {
            if (tabs->items[i] == title) {
                // Selecting a tab is delivered as a Pick on the tab strip's id with the tab's
                // index.
                return Outcome::Send(InputEvent::Pick(tabs->id, static_cast<int>(i)));
            }
        }
        std::string items;
        for (const auto& i : tabs->items) {
            items += (items.empty() ? "" : ", ") + Quote(i);
        }
        return Outcome::Failed("the sheet has no tab " + Quote(title) + " (tabs: " + items + ")");
    });
}

ScriptedUser& ScriptedUser::Rotate() {
    return Add("Rotate()",
               [](const Screen&, const IdleState&) { return Outcome::Send(InputEvent::Rotate()); });
}

ScriptedUser& ScriptedUser::Answer(int button) {
    return Add(
        "Answer(" + std::to_string(button) + ")", [button](const Screen& s, const IdleState&) {
            const WindowNode* f = s.Foreground();
            if (f == nullptr || f->kind != "messagebox") {
                return Outcome::Failed("expected a message box to answer, but " + Front(s));
            }
            // The button is looked up inside the message box by id and must be a node of kind
            // button.
            const WindowNode* b = f->Find(button);
            if (b == nullptr || b->kind != "button") {
                return Outcome::Failed("the message box has no button " + std::to_string(button));
            }
            return Outcome::Send(InputEvent::Answer(button));
        });
}

ScriptedUser& ScriptedUser::Close() {
    return Add("Close()", [](const Screen& s, const IdleState&) {
        if (s.Foreground() == nullptr) {
            return Outcome::Failed("no window is in front");
        }
        return Outcome::Send(InputEvent::Close());
    });
}

ScriptedUser& ScriptedUser::Wait(DWORD ms) {
    // The remaining time is kept in a shared counter because the step runs many times and its
    // lambda cannot change its own captured copy.
    auto left = std::make_shared<DWORD>(ms);
    return Add("Wait(" + std::to_string(ms) + ")", [left](const Screen&, const IdleState& idle) {
        // Wait fails unless the fake clock is active, since only fake time is advanced here.
        if (!clock::FakeTimeActive()) {
            return Outcome::Failed("Wait needs the fake clock (platform::clock::SetFakeTime)");
        }
        if (*left == 0) {
            return Outcome::Passed();
        }
        // Up to the next timer, so that each tick fires at its own time.
        const DWORD step = idle.next_timer_ms ? std::min(*left, *idle.next_timer_ms) : *left;
        // With 250 ms to wait and next_timer_ms reporting 100 on each call, successive calls
        // advance 100, 100 and 50 ms. Once nothing is left, the step passes on the following wait.
        clock::AdvanceFakeTime(step);
        *left -= step;
        return Outcome::Later();
    });
}

ScriptedUser& ScriptedUser::Do(std::function<void()> action) {
    // The action runs inside the program's wait, and the steps after it see a new snapshot taken
    // after it has run.
    return Add("Do(...)", [action = std::move(action)](const Screen&, const IdleState&) {
        action();
        return Outcome::Passed();
    });
}

}  // namespace platform::testing
