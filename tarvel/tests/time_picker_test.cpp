// The auto-lock time picker: what it shows as it opens, the time it arms and the time it stores
// on OK, and what Cancel and a time out of range leave behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/host/clock_seam.h"
#include "platform/host/notify.h"
#include "tarvel_fixture.h"
#include "time_picker.h"

namespace {

using namespace tarvel_testing;

// Must match the picker's own message word for word, since ExpectMessageBox compares the box's
// text against it.
constexpr WCHAR kOutOfRange[] = u"Please enter an hour from 1 to 12 and a minute from 0 to 59!";

// A local wall-clock time for SetClock, which always sets the seconds to zero; cases fill it in
// field order, so {2007, 1, 5, 15, 10} is 3:10 PM on 5 January 2007.
struct DeviceClock {
    WORD year;
    WORD month;
    WORD day;
    WORD hour;
    WORD minute;
};

// The event-trigger program's armed times, as "YYYY-MM-DD HH:MM:SS", or "<none>".
std::string ArmedTimes() {
    std::string armed;
    // Only the event-trigger program's registrations count, matched without regard to case; any
    // others are skipped.
    for (const auto& r : platform::notify::TimedRegistrations()) {
        if (lstrcmpiW(r.app.c_str(), kEventTriggerProgram) != 0) {
            continue;
        }
        char text[64];
        std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", r.at.wYear, r.at.wMonth,
                      r.at.wDay, r.at.wHour, r.at.wMinute, r.at.wSecond);
        // Registrations are joined with ", ", so a test expecting a single time fails if an
        // earlier registration survived next to the new one.
        armed += (armed.empty() ? "" : ", ") + std::string(text);
    }
    return armed.empty() ? "<none>" : armed;
}

// Types over what the fields show and picks the half of the day.
ScriptedUser& ChooseTime(ScriptedUser& user, const std::u16string& hour,
                         const std::u16string& minute, LPCWSTR half) {
    // The two backspaces erase the two digits each field opens with, so the typed text replaces
    // them: "\b\b7" over "03" leaves "7".
    return user.ExpectDialog(IDD_TIME_PICKER)
        .Type(IDC_TIME_HOUR, u"\b\b" + hour)
        .Type(IDC_TIME_MINUTE, u"\b\b" + minute)
        .Pick(IDC_TIME_AMPM, half);
}

class TimePicker : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        // Pins the process time zone, so the local times set here and the times read back do not
        // depend on the machine running the tests.
        setenv("TZ", "UTC", 1);
        tzset();
        SetUpDevice();
    }
    // Clears the fake time so that later tests see the real clock again.
    void TearDown() override { platform::clock::ClearFakeTime(); }

    static void SetClock(const DeviceClock& c) {
        // SYSTEMTIME's third field is the day of the week, left at 0; only the year, month, day,
        // hour and minute matter here.
        const SYSTEMTIME t{c.year, c.month, 0, c.day, c.hour, c.minute, 0, 0};
        platform::clock::SetFakeTime(*platform::clock::FromSystemTime(t, /*local=*/true));
    }
    // An earlier choice, still armed.
    static void ArmEarlierTime() {
        // 2007-01-06 07:45, the next morning relative to the clocks set below; ASSERT_TRUE here
        // returns only from this helper, not from the test.
        const SYSTEMTIME earlier{2007, 1, 0, 6, 7, 45, 0, 0};
        ASSERT_TRUE(CeRunAppAtTime(kEventTriggerProgram, &earlier));
    }
};

// The dial turns 24-hour time into 12-hour time through hour % 12, with 0 shown as 12: hour 0
// gives 12 AM, hour 12 gives 12 PM, hour 13 gives 01 PM, all padded to two digits.
TEST_F(TimePicker, OpensOnTheCurrentTimeOnATwelveHourDial) {
    struct Case {
        DeviceClock now;
        LPCWSTR hour;
        LPCWSTR minute;
        LPCWSTR half;
    } const cases[] = {
        {{2007, 1, 5, 0, 20}, u"12", u"20", u"AM"},   // midnight's hour
        {{2007, 1, 5, 12, 20}, u"12", u"20", u"PM"},  // noon's hour
        {{2007, 1, 5, 1, 5}, u"01", u"05", u"AM"},   {{2007, 1, 5, 11, 59}, u"11", u"59", u"AM"},
        {{2007, 1, 5, 13, 0}, u"01", u"00", u"PM"},  {{2007, 1, 5, 23, 9}, u"11", u"09", u"PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            platform::Utf16ToUtf8(std::u16string(c.hour) + u":" + c.minute + u" " + c.half));
        SetClock(c.now);
        // The stored time (09:00 PM) is not what the fields show.
        const INT_PTR result =
            RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc, [&c](ScriptedUser& user) {
                user.ExpectDialog(IDD_TIME_PICKER)
                    .ExpectTitle(u"Select Time:")
                    .ExpectSoftKeys({u"OK", u"Cancel"})
                    .ExpectText(IDC_TIME_HOUR, c.hour)
                    .ExpectText(IDC_TIME_COLON, u":")
                    .ExpectText(IDC_TIME_MINUTE, c.minute)
                    .ExpectSelection(IDC_TIME_AMPM, c.half)
                    .ExpectFocus(IDC_TIME_AMPM)
                    .Type(IDC_TIME_HOUR, u"7")  // the fields take two digits
                    .ExpectText(IDC_TIME_HOUR, c.hour)
                    .Choose(u"Cancel");
            });
        EXPECT_EQ(result, IDCANCEL);
    }
}

// A time counts as today only if it is strictly later than now, comparing the hour before the
// minute. So 09:30 at 9:30 goes to tomorrow, while 10:29 at 9:30 stays today although 29 < 30. A
// 12 AM choice becomes hour 0, so 00:05 after 15:10 is the next day.
TEST_F(TimePicker, ArmsTheNextOccurrenceAndStoresTheTimeAsTyped) {
    struct Case {
        DeviceClock now;
        LPCWSTR hour;
        LPCWSTR minute;
        LPCWSTR half;
        const char* armed;
    } const cases[] = {
        {{2007, 1, 5, 15, 10}, u"09", u"30", u"PM", "2007-01-05 21:30:00"},
        {{2007, 1, 5, 15, 10}, u"09", u"30", u"AM", "2007-01-06 09:30:00"},
        {{2007, 1, 5, 9, 30}, u"09", u"30", u"AM", "2007-01-06 09:30:00"},  // now: tomorrow
        {{2007, 1, 5, 9, 30}, u"09", u"31", u"AM", "2007-01-05 09:31:00"},
        {{2007, 1, 5, 9, 30}, u"10", u"29", u"AM", "2007-01-05 10:29:00"},  // the hour first
        {{2007, 1, 5, 9, 30}, u"08", u"59", u"AM", "2007-01-06 08:59:00"},
        {{2007, 1, 5, 15, 10}, u"12", u"05", u"AM", "2007-01-06 00:05:00"},
        {{2007, 1, 5, 11, 0}, u"12", u"05", u"PM", "2007-01-05 12:05:00"},
        {{2007, 1, 5, 12, 5}, u"12", u"05", u"PM", "2007-01-06 12:05:00"},
        {{2007, 1, 31, 22, 0}, u"09", u"30", u"PM", "2007-02-01 21:30:00"},
        {{2007, 12, 31, 23, 0}, u"09", u"30", u"AM", "2008-01-01 09:30:00"},
        {{2008, 2, 28, 23, 0}, u"09", u"30", u"AM", "2008-02-29 09:30:00"},  // a leap year
        {{2007, 2, 28, 23, 0}, u"09", u"30", u"AM", "2007-03-01 09:30:00"},
        {{2007, 4, 30, 23, 0}, u"09", u"30", u"AM", "2007-05-01 09:30:00"},
        {{2007, 1, 5, 15, 10}, u"7", u"5", u"PM", "2007-01-05 19:05:00"},  // one digit each
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.armed);
        SetClock(c.now);
        const INT_PTR result = RunInProcess(
            IDD_TIME_PICKER, TimePickerDlgProc,
            [&c](ScriptedUser& user) { ChooseTime(user, c.hour, c.minute, c.half).Choose(u"OK"); });
        EXPECT_EQ(result, IDOK);
        // One time only: each choice replaces the one before.
        EXPECT_EQ(ArmedTimes(), c.armed);
        // Stored as typed, not padded: the one-digit case stores "7" and "5", not "07" and "05".
        EXPECT_EQ(ReadText(settings::Hour), c.hour);
        EXPECT_EQ(ReadText(settings::Minuit), c.minute);
        EXPECT_EQ(ReadText(settings::AMPM), c.half);
    }
    // The byte count comes from the schema, not the text: even the one-digit "7" left by the last
    // case is stored in 8 bytes.
    for (const SettingValue* value : {&settings::Hour, &settings::Minuit, &settings::AMPM}) {
        EXPECT_EQ(StoredBytes(*value), 8u);
    }
}

TEST_F(TimePicker, CancelStoresAndArmsNothing) {
    SetClock({2007, 1, 5, 15, 10});
    // An armed time in place beforehand shows that Cancel neither replaces nor removes it.
    ArmEarlierTime();
    const std::string before = DumpRegistry();  // the registrations live in the registry too
    // The Cancel soft key and Escape reach the dialog as different commands, and both must end it
    // with IDCANCEL.
    for (bool soft_key : {true, false}) {
        SCOPED_TRACE(soft_key ? "Cancel" : "Escape");
        const INT_PTR result =
            RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc, [soft_key](ScriptedUser& user) {
                ChooseTime(user, u"09", u"30", u"PM");
                if (soft_key) {
                    user.Choose(u"Cancel");
                } else {
                    user.Escape();
                }
            });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(DumpRegistry(), before);
        EXPECT_EQ(ArmedTimes(), "2007-01-06 07:45:00");
    }
}

TEST_F(TimePicker, RefusesAnHourOrMinuteOutOfRange) {
    SetClock({2007, 1, 5, 15, 10});
    ArmEarlierTime();
    const std::string before = DumpRegistry();
    struct Case {
        LPCWSTR hour;
        LPCWSTR minute;
    } const cases[] = {
        {u"13", u"30"}, {u"00", u"30"}, {u"0", u"30"},  {u"", u"30"},
        {u"12", u"60"}, {u"09", u"99"}, {u"99", u"99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(std::u16string(c.hour) + u":" + c.minute));
        const INT_PTR result =
            RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc, [&c](ScriptedUser& user) {
                // After the box is answered the picker returns without ending the dialog, so the
                // same dialog is still open for the next steps.
                ChooseTime(user, c.hour, c.minute, u"PM")
                    .Choose(u"OK")
                    .ExpectMessageBox(kOops, kOutOfRange, MB_ICONHAND)
                    .Answer(IDOK)
                    .ExpectDialog(IDD_TIME_PICKER)  // what was typed stays to be mended
                    .ExpectText(IDC_TIME_HOUR, c.hour)
                    .ExpectText(IDC_TIME_MINUTE, c.minute)
                    .Choose(u"Cancel");
            });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(DumpRegistry(), before);
        EXPECT_EQ(ArmedTimes(), "2007-01-06 07:45:00");
    }
    // Mended, the same dialog takes it.
    RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc, [](ScriptedUser& user) {
        ChooseTime(user, u"13", u"30", u"PM")
            .Choose(u"OK")
            .ExpectMessageBox(kOops, kOutOfRange, MB_ICONHAND)
            .Answer(IDOK)
            .Type(IDC_TIME_HOUR, u"\b\b1")
            .Choose(u"OK");
    });
    EXPECT_EQ(ArmedTimes(), "2007-01-06 13:30:00");
    EXPECT_EQ(ReadText(settings::Hour), u"1");
}

// With no half of the day chosen the time counts as afternoon, and the stored text says so.
TEST_F(TimePicker, NoHalfOfTheDayChosenIsTheAfternoon) {
    SetClock({2007, 1, 5, 15, 10});
    // AM is stored first, so the PM read back afterwards can only come from the fallback for no
    // half of the day chosen.
    ASSERT_EQ(WriteSettingText(settings::AMPM, u"AM"), ERROR_SUCCESS);
    RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc, [](ScriptedUser& user) {
        ChooseTime(user, u"09", u"30", u"AM")
            .Do([] {
                // Selecting index -1 clears the combo box's selection, so the picker finds no
                // selection and keeps PM; 09:30 PM after 15:10 is later today.
                SendMessageW(GetDlgItem(GetActiveWindow(), IDC_TIME_AMPM), CB_SETCURSEL,
                             static_cast<WPARAM>(-1), 0);
            })
            .Expect("no half of the day chosen",
                    [](const Screen& s) {
                        const WindowNode* n = s.Find(IDC_TIME_AMPM);
                        return n != nullptr && n->selection.value_or(-1) < 0;
                    })
            .Choose(u"OK");
    });
    EXPECT_EQ(ArmedTimes(), "2007-01-05 21:30:00");
    EXPECT_EQ(ReadText(settings::AMPM), u"PM");
}

// Closing the dialog ends the whole program with code 0; the std::exit(kScriptFailed) below fails
// the test if RunInProcess returns instead.
TEST_F(TimePicker, CloseRequestEndsTheProgram) {
    SetClock({2007, 1, 5, 15, 10});
    EXPECT_EXIT(
        {
            RunInProcess(IDD_TIME_PICKER, TimePickerDlgProc,
                         [](ScriptedUser& user) { ChooseTime(user, u"09", u"30", u"PM").Close(); });
            std::exit(kScriptFailed);
        },
        ::testing::ExitedWithCode(0), "");
    // Closing never reaches OK, so nothing is armed and the stored hour is still the first-run
    // one.
    EXPECT_EQ(ArmedTimes(), "<none>");
    EXPECT_EQ(ReadText(settings::Hour), u"09");
}

}  // namespace
