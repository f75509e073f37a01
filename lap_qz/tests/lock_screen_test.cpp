// The lock screen as a finder and its owner see it: the two layouts, the note area, the clock on
// the fake clock, the stylus zones, the masking and the information view.
#include <optional>
#include <vector>

#include "lap_fixture.h"
#include "platform/gdi.h"
#include "platform/host/gdi_object.h"
#include "platform/host/phone.h"

namespace lap_test {
namespace {

using platform::user::Screen;
using platform::user::WindowNode;

// The lock screen fills the screen below the title bar: dialog pixel (x, y) is screen pixel
// (x, y + kTop).
constexpr int kTop = platform::user::kTitleBarHeight;

// Sat, 06 Jan 2007 00:00:00 UTC.
constexpr std::int64_t kSaturdayMidnight = 1168041600000;
// One hour in milliseconds, as the fake clock counts.
constexpr std::int64_t kHour = 3600 * 1000;

// Converts a dialog-relative rectangle to screen pixels; for example, (8, 77, 59, 23) becomes {8,
// 77 + kTop, 67, 100 + kTop}.
RECT ScreenRect(int x, int y, int width, int height) {
    return {x, y + kTop, x + width, y + kTop + height};
}

// The queued check passes only when the control exists and all four edges match.
ScriptedUser& ExpectRect(ScriptedUser& user, int control, RECT expected) {
    return user.Expect("control " + std::to_string(control) + " at its place",
                       [control, expected](const Screen& s) {
                           const WindowNode* n = s.Find(control);
                           return n != nullptr && n->rect.left == expected.left &&
                                  n->rect.top == expected.top && n->rect.right == expected.right &&
                                  n->rect.bottom == expected.bottom;
                       });
}

// Only the top-left corner is compared, so a control whose corner matches the given place fails
// even if its size changed; one that exists anywhere else passes.
ScriptedUser& ExpectNotAt(ScriptedUser& user, int control, RECT place) {
    return user.Expect(
        "control " + std::to_string(control) + " not moved", [control, place](const Screen& s) {
            const WindowNode* n = s.Find(control);
            return n != nullptr && (n->rect.left != place.left || n->rect.top != place.top);
        });
}

// An ASSERT in a void helper returns only from the helper, so the calling test carries on after a
// failed write.
void WriteText(const SettingValue& value, LPCWSTR text) {
    ASSERT_EQ(WriteSettingText(value, text), ERROR_SUCCESS);
}
void WriteNumber(const SettingValue& value, DWORD number) {
    ASSERT_EQ(WriteSettingNumber(value, number), ERROR_SUCCESS);
}

class LockScreen : public LapTest {};

// --- Layouts -----------------------------------------------------------------------------------

TEST_F(LockScreen, LayoutsFollowTheSettings) {
    // The trailing spaces are part of the heading and must match exactly.
    constexpr LPCWSTR kTemplateHeading = u"This device is protected by:       ";
    // Both lone places share a top-left corner and differ only in width; a single remaining call
    // button is moved there.
    const RECT lone911 = ScreenRect(8, 77, 59, 23);
    const RECT loneEmergency = ScreenRect(8, 77, 98, 23);
    struct Case {
        const char* what;
        bool lostAndFound;
        // Normal layout.
        LPCWSTR showOwner, callOwner, coData, ce;
        // Lost and found.
        DWORD reward, lfce;
        LPCWSTR lfName, lfTagId, lfPhone, lfceData;
        // What the finder sees.
        LPCWSTR heading, name, contact;
        bool callOwnerShown, emergencyShown, returnShown, call911Shown;
        bool moved;  // the one call button left takes the first place, wider
    } const cases[] = {
        // clang-format off
        // what, lost and found,
        //   ShowOwner, CallOwner, COData, CE, Reward, LFCE, LFName, LFTagID, LFPhone, LFCEData,
        //   heading, name line, contact line,
        //   Call Owner, Call Emergency, Call to return, Call 911, moved
        {"first-run defaults", false,
         u"yes", u"yes", u"None", u"yes", 0, 0, u"", u"", u"", u"",
         u"This device belongs to:", u"Owner", kOwnerEmail,
         false, true, false, false, true},
        {"owner number, owner hidden", false,
         u"no", u"yes", u"H1", u"yes", 0, 0, u"", u"", u"", u"",
         kTemplateHeading, u"Pelmora Tarvel", u"pelmora.example/tarvel",
         true, true, false, false, false},
        {"owner calls off", false,
         u"yes", u"no", u"H1", u"yes", 0, 0, u"", u"", u"", u"",
         u"This device belongs to:", u"Owner", kOwnerEmail,
         false, true, false, false, true},
        {"no owner number", false,
         u"yes", u"yes", u"", u"yes", 0, 0, u"", u"", u"", u"",
         u"This device belongs to:", u"Owner", kOwnerEmail,
         false, true, false, false, true},
        {"no emergency call", false,
         u"yes", u"yes", u"5550123", u"no", 0, 0, u"", u"", u"", u"",
         u"This device belongs to:", u"Owner", kOwnerEmail,
         true, false, false, false, false},
        {"no call at all", false,
         u"yes", u"no", u"H1", u"no", 0, 0, u"", u"", u"", u"",
         u"This device belongs to:", u"Owner", kOwnerEmail,
         false, false, false, false, true},
        {"lost and found, defaults", true,
         u"yes", u"yes", u"H1", u"yes", 1, 1, u"", u"", u"", u"911",
         u"Reward for Return.", u"Owner", kOwnerEmail,
         false, false, false, true, true},
        {"lost and found, finder details", true,
         u"yes", u"yes", u"H1", u"yes", 0, 1, u"Finder Desk", u"TAG-42", u"5550199", u"112",
         u"This device is secured.", u"Finder Desk", u"TAG-42",
         false, false, true, true, false},
        {"lost and found, emergency off", true,
         u"yes", u"yes", u"H1", u"yes", 1, 0, u"", u"", u"5550199", u"911",
         u"Reward for Return.", u"Owner", kOwnerEmail,
         false, false, true, false, false},
        {"lost and found, nothing to call", true,
         u"no", u"yes", u"H1", u"yes", 1, 1, u"", u"", u"", u"",
         u"Reward for Return.", u"Pelmora Tarvel", u"pelmora.example/tarvel",
         false, false, false, false, true},
        // clang-format on
    };
    // LostAndFound is set to 1 in every case, so the layout follows the lock reason alone: a
    // remote lock gets the lost-and-found layout and Lock Now the normal one. Every setting is
    // rewritten, so no case inherits the previous one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteText(settings::ShowOwner, c.showOwner);
        WriteText(settings::CallOwner, c.callOwner);
        WriteText(settings::COData, c.coData);
        WriteText(settings::CE, c.ce);
        WriteNumber(settings::LostAndFound, 1);
        WriteNumber(settings::Reward, c.reward);
        WriteNumber(settings::LFCE, c.lfce);
        WriteText(settings::LFName, c.lfName);
        WriteText(settings::LFTagID, c.lfTagId);
        WriteText(settings::LFPhone, c.lfPhone);
        WriteText(settings::LFCEData, c.lfceData);
        RequestLockRecord(c.lostAndFound ? kReasonRemoteLock : kReasonLockNow);

        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN)
            .ExpectTitle(u"Tarvel Zadedodu")
            .ExpectText(IDC_HEADING, c.heading)
            .ExpectText(IDC_NAME_LINE, c.name)
            .ExpectText(IDC_CONTACT_LINE, c.contact)
            .ExpectVisible(IDC_CALL_OWNER, c.callOwnerShown)
            .ExpectVisible(IDC_CALL_EMERGENCY, c.emergencyShown)
            .ExpectVisible(IDC_CALL_RETURN, c.returnShown)
            .ExpectVisible(IDC_CALL_911, c.call911Shown)
            // The icons that would tell a finder about the owner's attempts stay hidden.
            .ExpectVisible(IDC_ATTEMPTS_ICON, !c.lostAndFound)
            .ExpectVisible(IDC_INFO_ICON, !c.lostAndFound);
        // The button that moves is Call 911 in the lost-and-found layout and Call Emergency
        // otherwise; in unmoved cases it must be anywhere but the lone place.
        const int lone = c.lostAndFound ? IDC_CALL_911 : IDC_CALL_EMERGENCY;
        const RECT place = c.lostAndFound ? lone911 : loneEmergency;
        if (c.moved) {
            ExpectRect(user, lone, place);
        } else {
            ExpectNotAt(user, lone, place);
        }
        // The script is queued before Verify, and it plays while Verify runs the lock screen.
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    }
}

// The remote note wins whatever the other settings say. Without it, the local note shows only when
// Clock is "no" and LockNote is "yes"; in every other case, including both off, the clock is
// shown.
TEST_F(LockScreen, TheNoteAreaShowsTheRemoteNoteTheClockOrTheLocalNote) {
    struct Case {
        LPCWSTR remoteNote, clock, lockNote;
        LPCWSTR note;  // nullptr: the clock is shown
    } const cases[] = {
        {u"Call 555 0100", u"yes", u"no", u"Call 555 0100"},
        {u"Call 555 0100", u"no", u"yes", u"Call 555 0100"},
        {u"Call 555 0100", u"yes", u"yes", u"Call 555 0100"},
        {u"", u"no", u"no", nullptr},
        {u"", u"yes", u"no", nullptr},
        {u"", u"yes", u"yes", nullptr},  // the clock replaces the local note at the first paint
        {u"", u"no", u"yes", u"Left on the bus"},
    };
    // The local note's text, written once for every case.
    WriteText(settings::LNData1, u"Left on the bus");
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.remoteNote) + "/" + platform::Utf16ToUtf8(c.clock) +
                     "/" + platform::Utf16ToUtf8(c.lockNote));
        WriteText(settings::RLMNoteData1, c.remoteNote);
        WriteText(settings::Clock, c.clock);
        WriteText(settings::LockNote, c.lockNote);
        RequestLockRecord(kReasonLockNow);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN)
            .ExpectVisible(IDC_NOTE, c.note != nullptr)
            .ExpectVisible(IDC_CLOCK_TIME, c.note == nullptr)
            .ExpectVisible(IDC_CLOCK_DATE, c.note == nullptr)
            .ExpectVisible(IDC_LOCK_INFO, false);
        if (c.note != nullptr) {
            user.ExpectText(IDC_NOTE, c.note);
        } else {
            // The fake clock's 21:05 is painted as 09:05 on the twelve-hour dial.
            user.ExpectPainted(IDC_CLOCK_TIME, u"09:05");
        }
        // The ClockShown global must agree with what is visible: 1 for the clock, 0 for a note.
        user.Do([&c] { EXPECT_EQ(ClockShown, c.note == nullptr ? 1 : 0); });
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    }
}

// --- The clock ---------------------------------------------------------------------------------

TEST_F(LockScreen, TheClockRunsOnATwelveHourDial) {
    // The clock starts at midnight, with the PM flag reset, so the first paint is 12:00 AM.
    platform::clock::SetFakeTime(kSaturdayMidnight);
    PmFlag = 0;
    WriteText(settings::Clock, u"yes");
    // The date line sits at this place only in the PM, so it is expected elsewhere at midnight and
    // here from noon.
    const RECT pmDateLine = ScreenRect(100, 134, 125, 18);
    // The clock is one text paint: 26-pixel Swiss variable-pitch type of weight 480 in black, with
    // word wrap and no prefix processing, on a control whose own font is also 26 pixels high.
    auto clockDrawn = [](const Screen& s) {
        const WindowNode* n = s.Find(IDC_CLOCK_TIME);
        if (n == nullptr || n->painted.size() != 1 || n->painted[0].kind != "text") {
            return false;
        }
        const auto& op = n->painted[0];
        return op.font && op.font->height == 26 && op.font->weight == 480 &&
               op.font->pitch_and_family == (VARIABLE_PITCH | FF_SWISS) &&
               op.color == RGB(0, 0, 0) && (op.format & DT_WORDBREAK) &&
               (op.format & DT_NOPREFIX) && n->font && n->font->height == 26;
    };
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .ExpectPainted(IDC_CLOCK_TIME, u"12:00")
        .ExpectText(IDC_CLOCK_DATE, u"AM - Sat, Jan 06, 2007")
        .Expect("the clock drawn in its font, black, word-wrapped, no prefix", clockDrawn);
    ExpectNotAt(user, IDC_CLOCK_DATE, pmDateLine);
    // The timer comes round every minute.
    user.Wait(59000)
        .ExpectPainted(IDC_CLOCK_TIME, u"12:00")
        .Wait(1000)
        .ExpectPainted(IDC_CLOCK_TIME, u"12:01");
    // From one minute before noon, the next tick shows 12:00 PM, and the date line moves to its PM
    // place.
    user.Do([] { platform::clock::SetFakeTime(kSaturdayMidnight + 12 * kHour - 60000); })
        .Wait(60000)
        .ExpectPainted(IDC_CLOCK_TIME, u"12:00")
        .ExpectText(IDC_CLOCK_DATE, u"PM - Sat, Jan 06, 2007");
    ExpectRect(user, IDC_CLOCK_DATE, pmDateLine);
    // 21:05 reads 09:05 PM.
    user.Do([] {
            platform::clock::SetFakeTime(kSaturdayMidnight + 21 * kHour + 5 * 60000 - 60000);
        })
        .Wait(60000)
        .ExpectPainted(IDC_CLOCK_TIME, u"09:05")
        .ExpectText(IDC_CLOCK_DATE, u"PM - Sat, Jan 06, 2007");
    // 33 h 30 min after midnight is 09:30 AM on Sunday, and the PM flag returns to 0. The end
    // state also checks focus on the password field, a hidden Start icon and a bold 14-pixel
    // Tahoma name line.
    user.Do([] {
            platform::clock::SetFakeTime(kSaturdayMidnight + 33 * kHour + 30 * 60000 - 60000);
        })
        .Wait(60000)
        .ExpectPainted(IDC_CLOCK_TIME, u"09:30")
        .ExpectText(IDC_CLOCK_DATE, u"AM - Sun, Jan 07, 2007")
        .Do([] { EXPECT_EQ(PmFlag, 0); })
        .ExpectFocus(IDC_PASSWORD)
        .Expect("the Start icon hidden", [](const Screen& s) { return !s.title_bar.start_icon; })
        .Expect("the name line in bold Tahoma", [](const Screen& s) {
            const WindowNode* n = s.Find(IDC_NAME_LINE);
            return n && n->font && n->font->face == u"Tahoma" && n->font->height == 14 &&
                   n->font->weight == 600;
        });
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
}

// --- Colours -------------------------------------------------------------------------------------

TEST_F(LockScreen, TheLostAndFoundColourIsTheBackground) {
    // The Color setting indexes a colour table: 0, 3 and 11 give the listed colours, 12 is past
    // the end. A colour applies only with ChkColor on and the lost-and-found layout.
    struct Case {
        LPCWSTR reason;
        DWORD color, enabled;
        std::optional<COLORREF> expected;
    } const cases[] = {
        {kReasonRemoteLock, 0, 1, RGB(128, 192, 255)},
        {kReasonRemoteLock, 3, 1, RGB(128, 255, 192)},
        {kReasonRemoteLock, 11, 1, RGB(255, 255, 0)},
        {kReasonRemoteLock, 12, 1, std::nullopt},  // past the table: default colours
        {kReasonRemoteLock, 3, 0, std::nullopt},
        {kReasonLockNow, 3, 1, std::nullopt},  // only the lost-and-found layout is coloured
    };
    // The clock is on so that its paint's background can be checked against the colour.
    WriteNumber(settings::LostAndFound, 1);
    WriteText(settings::Clock, u"yes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.color);
        WriteNumber(settings::Color, c.color);
        WriteNumber(settings::ChkColor, c.enabled);
        RequestLockRecord(c.reason);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN);
        if (c.expected) {
            user.ExpectColors(IDC_HEADING, *c.expected, *c.expected)
                .Expect("the clock's text on the colour",
                        [&c](const Screen& s) {
                            const WindowNode* n = s.Find(IDC_CLOCK_TIME);
                            return n && n->painted.size() == 1 &&
                                   n->painted[0].background == c.expected;
                        })
                .Expect("the dialog on the colour", [&c](const Screen& s) {
                    const WindowNode* d = s.Foreground();
                    return d && d->colors && d->colors->background == *c.expected;
                });
        } else {
            // Default colours means the heading has no colour override at all.
            user.Expect("default colours", [](const Screen& s) {
                const WindowNode* n = s.Find(IDC_HEADING);
                return n && !n->colors;
            });
        }
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    }
}

// --- Taps, masking and the information view --------------------------------------------------

TEST_F(LockScreen, TapZonesAndTheirEdges) {
    // Each zone is tested at two opposite corners and one pixel outside each edge. Hits are
    // inclusive: the padlock spans x 6–23 and y 161–176, the attempts icon x 196–212 and y 6–25,
    // and the information icon x 219–231 and y 6–25.
    enum Zone { kPadlock, kAttempts, kInfo };
    struct Case {
        int x, y;
        Zone zone;
        bool hit;
    } const cases[] = {
        {6, 161, kPadlock, true},    {23, 176, kPadlock, true},  {5, 170, kPadlock, false},
        {24, 170, kPadlock, false},  {10, 160, kPadlock, false}, {10, 177, kPadlock, false},
        {196, 6, kAttempts, true},   {212, 25, kAttempts, true}, {195, 10, kAttempts, false},
        {213, 10, kAttempts, false}, {200, 5, kAttempts, false}, {200, 26, kAttempts, false},
        {219, 6, kInfo, true},       {231, 25, kInfo, true},     {218, 10, kInfo, false},
        {232, 10, kInfo, false},     {225, 5, kInfo, false},     {225, 26, kInfo, false},
    };
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN).ExpectImage(IDC_PADLOCK, IDB_PADLOCK_CLOSED);
    // The expected state is modelled: a hit flips masking or the information view, and a miss
    // leaves it as it was.
    bool masked = true;
    bool info = false;
    for (const Case& c : cases) {
        // Taps are given in screen pixels, so the dialog y is shifted by the title bar.
        user.Tap(c.x, c.y + kTop);
        switch (c.zone) {
            case kPadlock:
                masked = masked != c.hit;
                user.ExpectDialog(IDD_LOCK_SCREEN)
                    .ExpectImage(IDC_PADLOCK, masked ? IDB_PADLOCK_CLOSED : IDB_PADLOCK_OPEN);
                break;
            case kAttempts:
                // A hit on the attempts icon only reports the count, which is 0 here, and changes
                // no state.
                if (c.hit) {
                    user.ExpectMessageBox(u"Tarvel Zadedodu", u"Unlock Attempts: 0",
                                          MB_ICONINFORMATION)
                        .Answer(IDOK);
                }
                user.ExpectDialog(IDD_LOCK_SCREEN);
                break;
            case kInfo:
                info = info != c.hit;
                user.ExpectDialog(IDD_LOCK_SCREEN)
                    .ExpectVisible(IDC_LOCK_INFO, info)
                    .ExpectImage(IDC_INFO_ICON, info ? IDB_INFO_PRESSED : IDB_INFO);
                break;
        }
    }
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
}

// In the lost-and-found layout, taps where the attempts and information icons would be do nothing,
// and InfoShown stays 0; the padlock still toggles masking.
TEST_F(LockScreen, LostAndFoundIgnoresTapsOnTheHiddenIcons) {
    WriteNumber(settings::LostAndFound, 1);
    RequestLockRecord(kReasonRemoteLock);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Tap(200, 10 + kTop)
        .ExpectDialog(IDD_LOCK_SCREEN)
        .Tap(225, 10 + kTop)
        .ExpectDialog(IDD_LOCK_SCREEN)
        .ExpectVisible(IDC_LOCK_INFO, false)
        .Do([] { EXPECT_EQ(InfoShown, 0); })
        .Tap(10, 170 + kTop)  // the padlock still works
        .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_OPEN);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
}

TEST_F(LockScreen, TheMaskingToggleKeepsTheTextAndLockImage) {
    // A password of the longest stored length survives the toggle whole.
    constexpr WCHAR kLong[] = u"abcdefghijklmnopqrstuvwxyz012";
    WCHAR matchId[kMatchIdChars + 1] = {};
    // A new match id for the long password replaces the fixture's, so only kLong unlocks from here
    // on.
    ASSERT_TRUE(ComposeMatchId(kLong, u'q', matchId, kMatchIdChars + 1));
    ASSERT_TRUE(StoreMatchId(matchId));
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    // Masked, the 29 characters show as 29 asterisks. Each Toggle or padlock tap flips masking,
    // the padlock image and the stored LockImage value without changing the text, and the last tap
    // leaves it unmasked.
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Type(IDC_PASSWORD, kLong)
        .ExpectText(IDC_PASSWORD, std::u16string(29, u'*'))
        .Choose(u"Toggle")
        .ExpectText(IDC_PASSWORD, kLong)
        .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_OPEN)
        .Do([] {
            EXPECT_EQ(ReadText(settings::LockImage), u"no");
            EXPECT_EQ(PasswordMasked, 0);
        })
        .Choose(u"Toggle")
        .ExpectText(IDC_PASSWORD, std::u16string(29, u'*'))
        .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_CLOSED)
        .Do([] { EXPECT_EQ(ReadText(settings::LockImage), u"yes"); })
        .Tap(10, 170 + kTop)
        .ExpectText(IDC_PASSWORD, kLong)
        .Choose(u"OK");
    EXPECT_TRUE(Verify());
    user.Finish();
    EXPECT_EQ(FailedAttempts, 0);

    // The next lock opens the way the owner left it.
    EXPECT_EQ(ReadText(settings::LockImage), u"no");
    RequestLockRecord(kReasonLockNow);
    ScriptedUser next;
    // This lock opens unmasked, so the typed "abc" shows in clear; three backspaces empty the
    // field before the real password is typed.
    next.ExpectDialog(IDD_LOCK_SCREEN)
        .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_OPEN)
        .Type(IDC_PASSWORD, u"abc")
        .ExpectText(IDC_PASSWORD, u"abc")
        .Type(IDC_PASSWORD, u"\b\b\b");
    Unlock(next, kLong);
    EXPECT_TRUE(Verify());
    next.Finish();
}

// The view shows the lock time followed by the reason and hides the clock and the notes. A
// minute's tick does not bring the clock back, but a second tap does, repainted at 09:06.
TEST_F(LockScreen, TheInformationViewShowsWhenAndWhy) {
    WriteText(settings::Clock, u"yes");
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Tap(225, 10 + kTop)
        .ExpectText(IDC_LOCK_INFO, u"At 09:05 PM - Fri, Jan 05, 2007 By: Lock Now")
        .ExpectVisible(IDC_LOCK_INFO)
        .ExpectVisible(IDC_CLOCK_TIME, false)
        .ExpectVisible(IDC_CLOCK_DATE, false)
        .ExpectVisible(IDC_NOTE, false)
        // The clock does not come back while the information is shown.
        .Wait(60000)
        .ExpectVisible(IDC_CLOCK_TIME, false)
        .Tap(225, 10 + kTop)
        .ExpectVisible(IDC_LOCK_INFO, false)
        .ExpectVisible(IDC_CLOCK_TIME)
        .ExpectPainted(IDC_CLOCK_TIME, u"09:06");
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
}

TEST_F(LockScreen, LockingAndUnlockingLeavesNoGdiObjectBehind) {
    WriteText(settings::Clock, u"yes");
    // One lock: everything the screen swaps or shows once, a wrong password, the right one.
    int failed = 0;
    // One pass swaps every image, opens the information view, reports the attempts and waits for a
    // clock tick. The expected count is the wrong passwords from earlier passes, so the plugin
    // keeps that count from one lock to the next within this test.
    const auto lockOnce = [&failed] {
        RequestLockRecord(kReasonLockNow);
        ScriptedUser user;
        user.ExpectDialog(IDD_LOCK_SCREEN)
            .Choose(u"Toggle")
            .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_OPEN)
            .Tap(10, 170 + kTop)
            .ExpectImage(IDC_PADLOCK, IDB_PADLOCK_CLOSED)
            .Tap(225, 10 + kTop)
            .ExpectImage(IDC_INFO_ICON, IDB_INFO_PRESSED)
            .Tap(225, 10 + kTop)
            .ExpectImage(IDC_INFO_ICON, IDB_INFO)
            .Tap(200, 10 + kTop)
            .ExpectMessageBox(u"Tarvel Zadedodu",
                              u"Unlock Attempts: " + platform::Utf8ToUtf16(std::to_string(failed)),
                              MB_ICONINFORMATION)
            .Answer(IDOK)
            .Wait(60000);
        WrongPassword(user);
        ++failed;
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
    };
    // The first lock makes what the plugin keeps for as long as it is loaded (fonts, brushes).
    lockOnce();
    // The count is taken after the first lock, so objects the plugin creates once and keeps are
    // not counted as leaks.
    const std::size_t start = platform::GdiObjectCount();
    for (int lock = 0; lock < 5; ++lock) {
        SCOPED_TRACE(lock);
        lockOnce();
    }
    EXPECT_EQ(platform::GdiObjectCount(), start);
}

// A top-level window raised over the lock screen is pushed back behind it by the clock's next
// tick; the window is destroyed at the end.
TEST_F(LockScreen, ComesBackInFrontOfAWindowThatCoveredIt) {
    HWND other = nullptr;
    RequestLockRecord(kReasonLockNow);
    ScriptedUser user;
    user.ExpectDialog(IDD_LOCK_SCREEN)
        .Do([&other] {
            other = CreateWindowExW(0, u"static", u"Intruder", WS_POPUP | WS_VISIBLE, 0, 0, 240,
                                    320, nullptr, nullptr, nullptr, nullptr);
            SetForegroundWindow(other);
            SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        })
        .Wait(60000)  // the clock's tick
        .ExpectDialog(IDD_LOCK_SCREEN);
    Unlock(user);
    EXPECT_TRUE(Verify());
    user.Finish();
    DestroyWindow(other);
}

// In the normal layout, Call Emergency dials 911. In the lost-and-found layout, Call to return
// dials LFPhone and Call 911 dials LFCEData; each click adds exactly one entry to the call log.
TEST_F(LockScreen, CallButtonsDialTheirNumbers) {
    struct Case {
        LPCWSTR reason;
        int button;
        LPCWSTR number;
    } const cases[] = {
        {kReasonLockNow, IDC_CALL_EMERGENCY, u"911"},
        {kReasonRemoteLock, IDC_CALL_RETURN, u"5550199"},
        {kReasonRemoteLock, IDC_CALL_911, u"112"},
    };
    WriteNumber(settings::LostAndFound, 1);
    WriteText(settings::LFPhone, u"5550199");
    WriteText(settings::LFCEData, u"112");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto before = platform::phone::CallLog();
        ASSERT_TRUE(before);
        RequestLockRecord(c.reason);
        ScriptedUser user;
        // The lock screen stays up after a call button is clicked.
        user.ExpectDialog(IDD_LOCK_SCREEN).Click(c.button).ExpectDialog(IDD_LOCK_SCREEN);
        Unlock(user);
        EXPECT_TRUE(Verify());
        user.Finish();
        auto after = platform::phone::CallLog();
        ASSERT_TRUE(after);
        ASSERT_EQ(after->size(), before->size() + 1);
        EXPECT_EQ(after->back().number, c.number);
    }
}

}  // namespace
}  // namespace lap_test
