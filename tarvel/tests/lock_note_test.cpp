// The lock note editor (what it shows and stores, the empty note it refuses, NoteCancelled and
// what the main dialog makes of it) and the When Locked page of the configuration sheet (the
// boxes for each kind of lock and the values each click stores).
#include <memory>
#include <string>

#include "lock_note.h"
#include "sheet_fixture.h"

namespace {

using namespace tarvel_testing;

const std::u16string kNoteHeader = u"Lock Message:" + std::u16string(35, u' ');
constexpr WCHAR kExplanation[] = u"Following message will be displayed on\nthe locked screen.";
constexpr WCHAR kDefaultNote[] =
    u"Be a Good Samaritan and return this device to it's rightful owner. God Bless You!";
constexpr WCHAR kEmptyNote[] = u"Please enter the note!";

class LockNote : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        SetUpDevice();
    }
};

INT_PTR RunNoteEditor(const std::function<void(ScriptedUser&)>& script) {
    return RunInProcess(IDD_LOCK_NOTE, LockNoteDlgProc, script);
}

std::u16string Backspaces(std::size_t count) {
    return std::u16string(count, u'\b');
}

// "0123456789" repeated to `count` characters.
std::u16string Digits(std::size_t count) {
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += static_cast<char16_t>(u'0' + i % 10);
    }
    return text;
}

TEST_F(LockNote, OpensWithTheStoredNote) {
    const INT_PTR result = RunNoteEditor([](ScriptedUser& user) {
        user.ExpectDialog(IDD_LOCK_NOTE)
            .ExpectTitle(u"Lock Note")
            .ExpectSoftKeys({u"OK", u"Cancel"})
            .ExpectPainted(IDC_NOTE_HEADER, kNoteHeader)
            .ExpectImage(IDC_NOTE_SEPARATOR, IDB_SEPARATOR)
            .ExpectText(IDC_NOTE_EXPLANATION, kExplanation)
            .ExpectText(IDC_NOTE_EDIT, kDefaultNote)
            .Choose(u"OK");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReadText(settings::LNData1), kDefaultNote);
}

// The field takes 120 characters; the store keeps the first 119, in 240 bytes.
TEST_F(LockNote, OneHundredTwentyTypedAreStoredAs119) {
    const std::u16string typed = Digits(125);
    RunNoteEditor([&typed](ScriptedUser& user) {
        user.Type(IDC_NOTE_EDIT, Backspaces(std::size(kDefaultNote)) + typed)
            .ExpectText(IDC_NOTE_EDIT, typed.substr(0, 120))
            .Choose(u"OK");
    });
    const RegistryValues values = ReadAllValues();
    EXPECT_EQ(values.at(ValuePath(settings::LNData1)), TextData(typed.substr(0, 119).c_str(), 240));
}

TEST_F(LockNote, LineBreaksAreKept) {
    RunNoteEditor([](ScriptedUser& user) {
        user.Type(IDC_NOTE_EDIT, Backspaces(std::size(kDefaultNote)) + u"Found me?\rCall 555 0123")
            .ExpectText(IDC_NOTE_EDIT, u"Found me?\r\nCall 555 0123")
            .Choose(u"OK");
    });
    EXPECT_EQ(ReadText(settings::LNData1), u"Found me?\r\nCall 555 0123");
}

// A stored note longer than the field takes (written by something else) shows cut to 120.
TEST_F(LockNote, ALongerStoredNoteIsShownCut) {
    SetText(HKEY_LOCAL_MACHINE, kConfigurationKey, settings::LNData1.name, Digits(130).c_str());
    RunNoteEditor(
        [](ScriptedUser& user) { user.ExpectText(IDC_NOTE_EDIT, Digits(120)).Choose(u"OK"); });
    EXPECT_EQ(ReadText(settings::LNData1), Digits(119));
}

// An empty note is refused and the editor stays; nothing is stored and NoteCancelled keeps what
// it was.
TEST_F(LockNote, AnEmptyNoteIsRefused) {
    for (const DWORD cancelled : {0u, 1u}) {
        for (const bool stored : {true, false}) {
            SCOPED_TRACE(std::string(stored ? "emptied" : "nothing stored") + ", NoteCancelled " +
                         std::to_string(cancelled));
            if (!stored) {
                DeleteValue(kConfigurationKey, settings::LNData1.name);
            }
            NoteCancelled = cancelled;
            const RegistryValues before = ReadAllValues();
            const INT_PTR result = RunNoteEditor([stored, &before](ScriptedUser& user) {
                if (stored) {
                    user.Type(IDC_NOTE_EDIT, Backspaces(std::size(kDefaultNote)));
                }
                user.ExpectText(IDC_NOTE_EDIT, u"")
                    .Choose(u"OK")
                    .ExpectMessageBox(u"Ooops...", kEmptyNote, 0)
                    .Answer(IDOK)
                    .ExpectDialog(IDD_LOCK_NOTE)
                    .Do([&before] {
                        EXPECT_EQ(Changes(before, ReadAllValues()), RegistryValues{});
                    })
                    .Escape();
            });
            EXPECT_EQ(result, IDCANCEL);
            RegDeleteKeyW(HKEY_LOCAL_MACHINE, kPelmoraKey);
            SetUpDevice();
        }
    }
    // Refused, then OK with a note: stored, and NoteCancelled 0.
    NoteCancelled = 1;
    RunNoteEditor([](ScriptedUser& user) {
        user.Type(IDC_NOTE_EDIT, Backspaces(std::size(kDefaultNote)))
            .Choose(u"OK")
            .ExpectMessageBox(u"Ooops...", kEmptyNote, 0)
            .Answer(IDOK)
            .Do([] { EXPECT_EQ(NoteCancelled, 1u); })
            .Type(IDC_NOTE_EDIT, u"Mine")
            .Choose(u"OK");
    });
    EXPECT_EQ(ReadText(settings::LNData1), u"Mine");
    EXPECT_EQ(NoteCancelled, 0u);
}

TEST_F(LockNote, CancelStoresNothingAndSaysSo) {
    const std::vector<std::pair<const char*, std::function<void(ScriptedUser&)>>> ways_out = {
        {"Cancel", [](ScriptedUser& u) { u.Choose(u"Cancel"); }},
        {"X", [](ScriptedUser& u) { u.TapTitleButton(); }},
        {"Escape", [](ScriptedUser& u) { u.Escape(); }},
    };
    const RegistryValues before = ReadAllValues();
    for (const auto& [what, leave] : ways_out) {
        SCOPED_TRACE(what);
        NoteCancelled = 0;
        const INT_PTR result = RunNoteEditor([&leave](ScriptedUser& user) {
            user.Type(IDC_NOTE_EDIT, u" Thanks.");
            leave(user);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(NoteCancelled, 1u);
        EXPECT_EQ(Changes(before, ReadAllValues()), RegistryValues{});
    }
}

TEST_F(LockNote, ACloseRequestEndsTarvel) {
    EXPECT_EXIT(
        {
            RunNoteEditor([](ScriptedUser& user) { user.Type(IDC_NOTE_EDIT, u"x").Close(); });
            std::exit(kScriptFailed);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadText(settings::LNData1), kDefaultNote);
}

// --- In the main dialog ------------------------------------------------------------------------

// A cancelled note brings "Show Clock" back on screen, leaving the stored choice as it was; a
// stored note leaves "Show Message" chosen.
TEST_F(LockNote, TheMainDialogFallsBackToShowClockAfterCancel) {
    WriteSettingText(settings::Clock, kNo);
    WriteSettingText(settings::LockNote, kYes);
    EXPECT_TARVEL_EXITS(0, [](ScriptedUser& user) {
        user.ExpectDialog(IDD_MAIN)
            .ExpectChecked(IDC_MAIN_SHOW_MESSAGE)
            .Click(IDC_MAIN_NOTE_BUTTON)
            .ExpectDialog(IDD_VERIFY_PASSWORD)
            .Type(IDC_VERIFY_EDIT, kPassword)
            .Choose(u"OK")
            .ExpectDialog(IDD_LOCK_NOTE)
            .Type(IDC_NOTE_EDIT, u" Not kept.")
            .Choose(u"Cancel")
            .ExpectDialog(IDD_MAIN)
            .ExpectChecked(IDC_MAIN_SHOW_CLOCK)
            .ExpectChecked(IDC_MAIN_SHOW_MESSAGE, false)
            .ExpectVisible(IDC_MAIN_NOTE_BUTTON, false)
            .Do([] {
                EXPECT_EQ(ReadText(settings::Clock), u"no");
                EXPECT_EQ(ReadText(settings::LockNote), u"yes");
                EXPECT_EQ(ReadText(settings::LNData1), kDefaultNote);
            })
            // Show Message again (stored at once), and this time a note is stored.
            .Click(IDC_MAIN_SHOW_MESSAGE)
            .Click(IDC_MAIN_NOTE_BUTTON)
            .ExpectDialog(IDD_LOCK_NOTE)
            .Type(IDC_NOTE_EDIT, Backspaces(std::size(kDefaultNote)) + u"Reward offered")
            .Choose(u"OK")
            .ExpectDialog(IDD_MAIN)
            .ExpectChecked(IDC_MAIN_SHOW_MESSAGE)
            .ExpectVisible(IDC_MAIN_NOTE_BUTTON)
            .TapTitleButton();
    });
    EXPECT_EQ(ReadText(settings::LNData1), u"Reward offered");
    EXPECT_EQ(ReadText(settings::Clock), u"no");
}

// --- When Locked -------------------------------------------------------------------------------

struct LockKind {
    LPCWSTR item;
    const SettingValue* inbound;
    const SettingValue* owner;
};
const LockKind kKinds[] = {
    {u"Locally", &settings::whLocal, &settings::whoLocal},
    {u"Automatically", &settings::whAuto, &settings::whoAuto},
    {u"Remotely", &settings::whRemote, &settings::whoRemote},
    {u"By Network Outage", &settings::whNetwork, &settings::whoNetwork},
};

class WhenLocked : public LockNote {
  protected:
    // Stores both values of every kind.
    static void StoreAll(DWORD inbound, DWORD owner) {
        for (const LockKind& k : kKinds) {
            ASSERT_EQ(WriteSettingNumber(*k.inbound, inbound), ERROR_SUCCESS);
            ASSERT_EQ(WriteSettingNumber(*k.owner, owner), ERROR_SUCCESS);
        }
    }
};

// Runs the sheet on the When Locked page with `kind` chosen (if it is not the first) and `script`.
void OnWhenLocked(const LockKind& kind, const std::function<void(ScriptedUser&)>& script) {
    RunSheet([&](ScriptedUser& user) {
        user.ChooseTab(kWhenLockedTab);
        if (&kind != &kKinds[0]) {
            user.Pick(IDC_WHEN_KIND, kind.item).ExpectSelection(IDC_WHEN_KIND, kind.item);
        }
        script(user);
        user.TapTitleButton();
    });
}

// On opening the owner box shows checked only when both of "Locally"'s values are set; chosen
// again through the combo box, "Locally" shows each value by itself.
TEST_F(WhenLocked, OpensOnLocallyWithTheOwnerBoxTiedToTheInboundBox) {
    struct Case {
        const char* what;
        DWORD inbound;
        DWORD owner;
        bool missing;
    } const cases[] = {
        {"both 0", 0, 0, false}, {"inbound only", 1, 0, false}, {"owner only", 0, 1, false},
        {"both 1", 1, 1, false}, {"nonzero", 7, 3, false},      {"both missing", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.missing) {
            DeleteValue(kConfigurationKey, settings::whLocal.name);
            DeleteValue(kConfigurationKey, settings::whoLocal.name);
        } else {
            WriteSettingNumber(settings::whLocal, c.inbound);
            WriteSettingNumber(settings::whoLocal, c.owner);
        }
        RunSheet([&c](ScriptedUser& user) {
            user.ChooseTab(kWhenLockedTab)
                .ExpectSelection(IDC_WHEN_KIND, u"Locally")
                .Expect("the four kinds in order",
                        [](const Screen& s) {
                            const WindowNode* n = s.Find(IDC_WHEN_KIND);
                            return n != nullptr &&
                                   n->items == std::vector<std::u16string>{
                                                   u"Locally", u"Automatically", u"Remotely",
                                                   u"By Network Outage"};
                        })
                .ExpectText(IDC_WHEN_BLOCK_CALLS, u"Disabled Inbound Phone Calls")
                .ExpectText(IDC_WHEN_OWNER_CALLS, u"Receive Calls From Owner")
                .ExpectChecked(IDC_WHEN_BLOCK_CALLS, c.inbound != 0)
                .ExpectChecked(IDC_WHEN_OWNER_CALLS, c.inbound != 0 && c.owner != 0)
                .Pick(IDC_WHEN_KIND, u"Remotely")
                .Pick(IDC_WHEN_KIND, u"Locally")
                .ExpectChecked(IDC_WHEN_BLOCK_CALLS, c.inbound != 0)
                .ExpectChecked(IDC_WHEN_OWNER_CALLS, c.owner != 0)
                .TapTitleButton();
        });
    }
}

// Each kind shows its own two values, read afresh at every change of the kind.
TEST_F(WhenLocked, EachKindShowsItsOwnValues) {
    StoreAll(0, 0);
    const struct {
        DWORD inbound;
        DWORD owner;
    } stored[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (std::size_t i = 0; i < std::size(kKinds); ++i) {
        WriteSettingNumber(*kKinds[i].inbound, stored[i].inbound);
        WriteSettingNumber(*kKinds[i].owner, stored[i].owner);
    }
    RunSheet([&stored](ScriptedUser& user) {
        user.ChooseTab(kWhenLockedTab);
        for (std::size_t i : {1u, 2u, 3u, 0u}) {
            user.Pick(IDC_WHEN_KIND, kKinds[i].item)
                .ExpectChecked(IDC_WHEN_BLOCK_CALLS, stored[i].inbound != 0)
                .ExpectChecked(IDC_WHEN_OWNER_CALLS, stored[i].owner != 0);
        }
        // Changed behind the page's back: the next choice of the kind shows it.
        user.Do([] { WriteSettingNumber(settings::whAuto, 1); })
            .Pick(IDC_WHEN_KIND, u"Automatically")
            .ExpectChecked(IDC_WHEN_BLOCK_CALLS)
            .TapTitleButton();
    });
}

// The owner box cannot be checked while the inbound box is not: it unchecks itself and nothing
// is stored. "Locally" also with its owner value set, which its box does not show on opening (a
// write of 0 would show).
TEST_F(WhenLocked, TheOwnerBoxNeedsTheInboundBox) {
    StoreAll(0, 0);
    for (const DWORD local_owner : {0u, 1u}) {
        WriteSettingNumber(settings::whoLocal, local_owner);
        const RegistryValues before = ReadAllValues();
        for (const LockKind& kind : kKinds) {
            if (local_owner == 1 && &kind != &kKinds[0]) {
                continue;
            }
            SCOPED_TRACE(platform::Utf16ToUtf8(kind.item) + " owner " +
                         std::to_string(local_owner));
            OnWhenLocked(kind, [](ScriptedUser& user) {
                user.ExpectChecked(IDC_WHEN_BLOCK_CALLS, false)
                    .Click(IDC_WHEN_OWNER_CALLS)
                    .ExpectChecked(IDC_WHEN_OWNER_CALLS, false)
                    .ExpectChecked(IDC_WHEN_BLOCK_CALLS, false);
            });
            EXPECT_EQ(Changes(before, ReadAllValues()), RegistryValues{});
        }
    }
}

// Each click, as the registry sees it: which values changed, to what.
TEST_F(WhenLocked, EachClickStoresWhatItSays) {
    for (const LockKind& kind : kKinds) {
        SCOPED_TRACE(platform::Utf16ToUtf8(kind.item));
        const bool remotely = &kind == &kKinds[2];
        const std::string inbound = ValuePath(*kind.inbound);
        const std::string owner = ValuePath(*kind.owner);
        StoreAll(0, 0);
        OnWhenLocked(kind, [&](ScriptedUser& user) {
            auto before = std::make_shared<RegistryValues>();
            auto click = [&user, before](int box, const RegistryValues& expected, bool inbound_on,
                                         bool owner_on, const char* step) {
                user.Do([before] { *before = ReadAllValues(); })
                    .Click(box)
                    .ExpectChecked(IDC_WHEN_BLOCK_CALLS, inbound_on)
                    .ExpectChecked(IDC_WHEN_OWNER_CALLS, owner_on)
                    .Do([before, expected, step] {
                        EXPECT_EQ(Changes(*before, ReadAllValues()), expected) << step;
                    });
            };
            if (remotely) {
                // "Remotely" refuses calls and lets the owner through together.
                click(IDC_WHEN_BLOCK_CALLS, {{inbound, NumberData(1)}, {owner, NumberData(1)}},
                      true, true, "inbound on");
                click(IDC_WHEN_OWNER_CALLS, {{owner, NumberData(0)}}, true, false, "owner off");
                click(IDC_WHEN_OWNER_CALLS, {{owner, NumberData(1)}}, true, true, "owner on");
                click(IDC_WHEN_BLOCK_CALLS, {{inbound, NumberData(0)}, {owner, NumberData(0)}},
                      false, false, "inbound off");
            } else {
                click(IDC_WHEN_BLOCK_CALLS, {{inbound, NumberData(1)}}, true, false, "inbound on");
                click(IDC_WHEN_OWNER_CALLS, {{owner, NumberData(1)}}, true, true, "owner on");
                click(IDC_WHEN_OWNER_CALLS, {{owner, NumberData(0)}}, true, false, "owner off");
                click(IDC_WHEN_OWNER_CALLS, {{owner, NumberData(1)}}, true, true, "owner on again");
                click(IDC_WHEN_BLOCK_CALLS, {{inbound, NumberData(0)}, {owner, NumberData(0)}},
                      false, false, "inbound off");
                // Checking the inbound box again leaves the owner box alone.
                click(IDC_WHEN_BLOCK_CALLS, {{inbound, NumberData(1)}}, true, false,
                      "inbound on again");
            }
        });
    }
}

}  // namespace
