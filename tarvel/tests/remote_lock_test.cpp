// The Remote Lock Settings dialog and the remote request filter dialog as the owner uses them:
// the forms of SMS accepted, the lost-and-found switch, the filter word of each request type with
// the syntax line shown for it, and what each dialog's OK and Cancel leave in the store.
#include <optional>
#include <string>

#include "remote_lock.h"
#include "remote_lock_fixture.h"

namespace {

using namespace tarvel_testing;

// This is the start value that SetUp gives both working copies, and the word shown when nothing
// has been stored.
constexpr WCHAR kDefaultFilter[] = u"TarvelSecurityForTreo";
// The syntax lines as drawn: LOCK and NOTE padded to the same length, KILL as it is.
constexpr WCHAR kLockSyntax[] = u"[FILTER] LOCK [PWD].                ";
constexpr WCHAR kNoteSyntax[] = u"[FILTER] NOTE [PWD] [MSG].          ";
constexpr WCHAR kKillSyntax[] = u"[FILTER] KILL [PWD]";
// This is the header as painted, padded with blanks.
constexpr WCHAR kHeader[] = u"Remote Lock:                                    ";

// Exactly what was drawn on the syntax line since it was last painted: `text`, or nothing.
ScriptedUser& ExpectSyntax(ScriptedUser& user, std::optional<std::u16string> text) {
    // The description appears in the failure message and says which syntax line was expected.
    const std::string what = text ? "the syntax line \"" + platform::Utf16ToUtf8(*text) + "\""
                                  : std::string("no syntax line");
    return user.Expect(what, [text](const Screen& s) {
        const WindowNode* line = s.Find(IDC_FILTER_SYNTAX);
        // The syntax is only painted, never set as the control's text, so any window text on the
        // line fails.
        if (line == nullptr || !line->text.empty()) {
            return false;
        }
        if (!text) {
            return line->painted.empty();
        }
        // Exactly one paint is allowed, with the expected text in a font of weight 600, which is
        // semi-bold on the GDI weight scale.
        return line->painted.size() == 1 && line->painted.front().text == *text &&
               line->painted.front().font && line->painted.front().font->weight == 600;
    });
}

// The type lines shown for LOCK (1160), NOTE (1165) and a NOTE's message (1162).
ScriptedUser& ExpectTypeLines(ScriptedUser& user, bool lock, bool note) {
    // The LOCK line shows only for lock, and the NOTE and MSG lines show together for note. The
    // PWD line and the space note show whatever the type.
    return user.ExpectVisible(IDC_FILTER_LOCK_TYPE, lock)
        .ExpectVisible(IDC_FILTER_NOTE_TYPE, note)
        .ExpectVisible(IDC_FILTER_MSG, note)
        .ExpectVisible(IDC_FILTER_PWD)
        .ExpectVisible(IDC_FILTER_SPACE_NOTE);
}

INT_PTR RunSettings(const std::function<void(ScriptedUser&)>& script) {
    // The dialog is checked first, so each script can start at once with the settings page's own
    // steps.
    return RunInProcess(IDD_REMOTE_LOCK, RemoteLockDlgProc, [&script](ScriptedUser& user) {
        user.ExpectDialog(IDD_REMOTE_LOCK);
        script(user);
    });
}

INT_PTR RunFilter(const std::function<void(ScriptedUser&)>& script) {
    // This works like RunSettings, and the dialog's result is returned for the OK and Cancel
    // checks.
    return RunInProcess(IDD_REMOTE_FILTER, RemoteFilterDlgProc, [&script](ScriptedUser& user) {
        user.ExpectDialog(IDD_REMOTE_FILTER);
        script(user);
    });
}

class RemoteLock : public TarvelTest {
  protected:
    void SetUp() override {
        TarvelTest::SetUp();
        // The working copies live for the whole run of the program: each case starts a new run.
        lstrcpynW(RLMLockFilterBuffer, kDefaultFilter, kFilterWordChars + 1);
        lstrcpynW(RLMNoteFilterBuffer, kDefaultFilter, kFilterWordChars + 1);
        // The flag is cleared because a case can leave it set.
        // RepaintsFollowTheStoreUntilATypeIsPicked shows it at 1 until a type is picked.
        RequestSyntaxRepaint = 0;
        SetUpDevice();
        // Distinct words for the two types let each case tell which type's word the field shows.
        ASSERT_EQ(WriteSettingText(settings::RLMLockFilter, u"LockWord"), ERROR_SUCCESS);
        ASSERT_EQ(WriteSettingText(settings::RLMNoteFilter, u"NoteWord"), ERROR_SUCCESS);
    }
};

// --- Remote Lock Settings ----------------------------------------------------------------------

TEST_F(RemoteLock, SettingsShowTheStoredFormsAndOkStoresThem) {
    struct Case {
        std::optional<std::u16string> stored;  // none: missing
        std::u16string shown;
        // This is whether the filter button shows on opening.
        bool filter_button;
        // This is the RLData word that OK stores.
        std::u16string after;
    } const cases[] = {
        {u"Zero", u"SMS: Secure only", false, u"Zero"},
        {u"One", u"SMS: Cleartext only", true, u"One"},
        {u"Two", u"SMS: Secure+Cleartext", true, u"Two"},
        // A word the dialog does not know: the first item, with the filter button.
        {u"Three", u"SMS: Secure only", true, u"Zero"},
        {u"two", u"SMS: Secure only", true, u"Zero"},
        {std::nullopt, u"SMS: Secure only", true, u"Zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? platform::Utf16ToUtf8(*c.stored) : "missing");
        if (c.stored) {
            ASSERT_EQ(WriteSettingText(settings::RLData, c.stored->c_str()), ERROR_SUCCESS);
        } else {
            // The missing case deletes the value, so the dialog reads nothing.
            DeleteValue(kConfigurationKey, settings::RLData.name);
        }
        const INT_PTR result = RunSettings([&c](ScriptedUser& user) {
            user.ExpectTitle(u"")
                .ExpectSoftKeys({u"OK", u"Cancel"})
                .ExpectPainted(IDC_REMOTE_HEADER, kHeader)
                .ExpectImage(IDC_REMOTE_SEPARATOR, IDB_SEPARATOR)
                .ExpectText(IDC_REMOTE_SETTINGS_LABEL, u"Remote Lock Settings:")
                .Expect("the three forms in order",
                        [](const Screen& s) {
                            const WindowNode* combo = s.Find(IDC_REMOTE_SMS_FORMS);
                            return combo != nullptr &&
                                   combo->items == std::vector<std::u16string>{
                                                       u"SMS: Secure only", u"SMS: Cleartext only",
                                                       u"SMS: Secure+Cleartext"};
                        })
                .ExpectSelection(IDC_REMOTE_SMS_FORMS, c.shown)
                .ExpectVisible(IDC_REMOTE_FILTER_BUTTON, c.filter_button)
                .ExpectText(IDC_REMOTE_LOST_AND_FOUND, u"Lost and Found Integration")
                .Choose(u"OK");
        });
        EXPECT_EQ(result, IDOK);
        // OK writes the word of the selected item, Zero, One or Two. An unknown or missing word is
        // therefore rewritten as "Zero". The filter button still shows for those, because its
        // visibility comes from the stored word and not from the item selected.
        EXPECT_EQ(ReadText(settings::RLData), c.after);
        // RLData is written with 25 bytes whatever the length of the word.
        EXPECT_EQ(StoredBytes(settings::RLData), 25u);
        EXPECT_EQ(StoredNumber(settings::LostAndFound), 1u);  // the first run's, unchanged
    }
}

TEST_F(RemoteLock, SecureOnlyHidesTheFilterButtonAtOnce) {
    ASSERT_EQ(WriteSettingText(settings::RLData, kRemoteLockSecureAndClear), ERROR_SUCCESS);
    RunSettings([](ScriptedUser& user) {
        user.ExpectVisible(IDC_REMOTE_FILTER_BUTTON)
            .Pick(IDC_REMOTE_SMS_FORMS, u"SMS: Secure only")
            .ExpectVisible(IDC_REMOTE_FILTER_BUTTON, false)
            .Pick(IDC_REMOTE_SMS_FORMS, u"SMS: Cleartext only")
            .ExpectVisible(IDC_REMOTE_FILTER_BUTTON)
            .Pick(IDC_REMOTE_SMS_FORMS, u"SMS: Secure only")
            .ExpectVisible(IDC_REMOTE_FILTER_BUTTON, false)
            .Choose(u"OK");
    });
    // Picking "SMS: Secure only" hides the button at once, and the OK stores "Zero" for it.
    EXPECT_EQ(ReadText(settings::RLData), u"Zero");
}

TEST_F(RemoteLock, TheLostAndFoundBoxShowsItsButtonAndIsStoredOnOk) {
    struct Case {
        // The stored LostAndFound number: 0, 1, 2, or missing.
        std::optional<DWORD> stored;  // none: missing, shown as 0
        bool click;
        DWORD after;
    } const cases[] = {
        {1, false, 1}, {1, true, 0}, {0, false, 0}, {0, true, 1}, {2, false, 1}, {{}, false, 0},
    };
    for (const Case& c : cases) {
        // 99 stands in the trace only for the missing case.
        SCOPED_TRACE(std::to_string(c.stored.value_or(99)) + (c.click ? " clicked" : ""));
        if (c.stored) {
            ASSERT_EQ(WriteSettingNumber(settings::LostAndFound, *c.stored), ERROR_SUCCESS);
        } else {
            DeleteValue(kConfigurationKey, settings::LostAndFound.name);
        }
        const bool on = c.stored.value_or(0) != 0;
        RunSettings([&c, on](ScriptedUser& user) {
            user.ExpectChecked(IDC_REMOTE_LOST_AND_FOUND, on)
                .ExpectVisible(IDC_REMOTE_LOST_AND_FOUND_BUTTON, on);
            if (c.click) {
                // Clicking the box flips both the check and the button's visibility.
                user.Click(IDC_REMOTE_LOST_AND_FOUND)
                    .ExpectVisible(IDC_REMOTE_LOST_AND_FOUND_BUTTON, !on);
            }
            user.Choose(u"OK");
        });
        EXPECT_EQ(StoredNumber(settings::LostAndFound), c.after);
    }
}

TEST_F(RemoteLock, SettingsCancelEscapeAndCloseStoreNothing) {
    const std::string before = DumpRegistry();
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.what);
        const INT_PTR result = RunSettings([&way](ScriptedUser& user) {
            // The selection and the box are changed before leaving, so anything stored would show
            // in the registry dump.
            user.Pick(IDC_REMOTE_SMS_FORMS, u"SMS: Secure only").Click(IDC_REMOTE_LOST_AND_FOUND);
            way.take(user);
        });
        // All three ways out, including the close request, end the dialog with IDCANCEL.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(DumpRegistry(), before);
    }
}

// The filter dialog's OK stores at once; the settings dialog's Cancel does not take it back, and
// keeps the forms as they were.
TEST_F(RemoteLock, CancelInTheSettingsKeepsAFilterSavedByTheFilterDialog) {
    ASSERT_EQ(WriteSettingText(settings::RLData, kRemoteLockSecureAndClear), ERROR_SUCCESS);
    RunSettings([](ScriptedUser& user) {
        // The filter dialog's OK writes the NOTE type and its word at once. The settings dialog's
        // later Cancel keeps RLData at "Two", the value written at the start of this case, even
        // though "SMS: Secure only" had been picked.
        user.Click(IDC_REMOTE_FILTER_BUTTON)
            .ExpectDialog(IDD_REMOTE_FILTER)
            .Pick(IDC_FILTER_TYPE, u"Note Message")
            .Type(IDC_FILTER_WORD, Retype(u"FoundIt"))
            .Choose(u"OK")
            .ExpectDialog(IDD_REMOTE_LOCK)
            .Pick(IDC_REMOTE_SMS_FORMS, u"SMS: Secure only")
            .Choose(u"Cancel");
    });
    EXPECT_EQ(ReadText(settings::RLMNoteFilter), u"FoundIt");
    EXPECT_EQ(ReadText(settings::RLMData), u"NOTE");
    EXPECT_EQ(ReadText(settings::RLData), u"Two");
}

TEST_F(RemoteLock, TheLostAndFoundButtonOpensItsDialog) {
    RunSettings([](ScriptedUser& user) {
        user.Click(IDC_REMOTE_LOST_AND_FOUND_BUTTON)
            .ExpectDialog(IDD_LOST_AND_FOUND)
            .Pick(IDC_LF_COLOR, u"Jade")
            .Choose(u"OK")
            .ExpectDialog(IDD_REMOTE_LOCK)
            .Choose(u"Cancel");
    });
    // The lost-and-found dialog's OK stores "Jade" as colour 3, and the Cancel that follows in the
    // settings dialog does not undo it.
    EXPECT_EQ(StoredNumber(settings::Color), 3u);
}

// --- Remote request filter ---------------------------------------------------------------------

TEST_F(RemoteLock, TheFilterDialogShowsTheStoredRequestType) {
    struct Case {
        std::optional<std::u16string> stored;  // RLMData; none: missing
        std::optional<std::u16string> selected;
        std::u16string word;
        std::optional<std::u16string> syntax;
        bool lock_lines;
        bool note_lines;
    } const cases[] = {
        {u"LOCK", u"Lock Message", u"LockWord", kLockSyntax, true, false},
        {u"NOTE", u"Note Message", u"NoteWord", kNoteSyntax, false, true},
        {u"KILL", std::nullopt, u"", kKillSyntax, false, false},
        // Anything else: the first type with an empty field and the lines of the template.
        {u"lock", u"Lock Message", u"", std::nullopt, true, false},
        {std::nullopt, u"Lock Message", u"", std::nullopt, true, false},
    };
    // A stored "lock" in lower case is not taken as LOCK, so the match on the stored word is
    // exact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? platform::Utf16ToUtf8(*c.stored) : "missing");
        if (c.stored) {
            ASSERT_EQ(WriteSettingText(settings::RLMData, c.stored->c_str()), ERROR_SUCCESS);
        } else {
            DeleteValue(kConfigurationKey, settings::RLMData.name);
        }
        const INT_PTR result = RunFilter([&c](ScriptedUser& user) {
            user.ExpectTitle(u"Remote Lock")
                .ExpectSoftKeys({u"OK", u"Cancel"})
                .ExpectText(IDC_FILTER_LABEL, u"Define filter to identify Tarvel SMS")
                .Expect("the two request types in order",
                        [](const Screen& s) {
                            const WindowNode* combo = s.Find(IDC_FILTER_TYPE);
                            return combo != nullptr &&
                                   combo->items == std::vector<std::u16string>{u"Lock Message",
                                                                               u"Note Message"};
                        })
                .ExpectText(IDC_FILTER_WORD_LABEL, u"[Filter]: ")
                .ExpectImage(IDC_FILTER_UNDERLINE, IDB_UNDERLINE_LABELLED)
                .ExpectText(IDC_FILTER_LOCK_TYPE, u"LOCK: Remote request type.")
                .ExpectText(IDC_FILTER_NOTE_TYPE, u"NOTE: Remote request type.")
                .ExpectText(IDC_FILTER_PWD, u"[PWD]: Case-Sensitive Password.")
                .ExpectText(IDC_FILTER_MSG, u"[MSG]: Message to be presented.")
                .ExpectText(IDC_FILTER_SPACE_NOTE, u"Note: Space exists between words.")
                .ExpectText(IDC_FILTER_WORD, c.word);
            if (c.selected) {
                user.ExpectSelection(IDC_FILTER_TYPE, *c.selected);
            } else {
                // When no type is selected, the combo box must report -1 as its selection.
                ExpectNothingSelected(user, IDC_FILTER_TYPE);
            }
            ExpectSyntax(user, c.syntax);
            ExpectTypeLines(user, c.lock_lines, c.note_lines).Choose(u"Cancel");
        });
        // Each case only looks and cancels.
        EXPECT_EQ(result, IDCANCEL);
    }
}

TEST_F(RemoteLock, OkWithKillStoredStoresNothing) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestKill), ERROR_SUCCESS);
    const std::string before = DumpRegistry();
    const INT_PTR result = RunFilter([](ScriptedUser& user) {
        // With KILL stored and no type picked, OK stores nothing, not even the typed word, yet it
        // still returns IDOK.
        ExpectNothingSelected(user, IDC_FILTER_TYPE).Type(IDC_FILTER_WORD, u"Typed").Choose(u"OK");
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DumpRegistry(), before);
}

// With nothing stored the working copies keep their start, whichever type is picked.
TEST_F(RemoteLock, WithNoFilterStoredEachTypeShowsTheDefaultWord) {
    for (const SettingValue* value :
         {&settings::RLMData, &settings::RLMLockFilter, &settings::RLMNoteFilter}) {
        // The request type and both words are deleted, so the field opens empty and only the
        // working copies are left to show.
        DeleteValue(kConfigurationKey, value->name);
    }
    RunFilter([](ScriptedUser& user) {
        // Either type shows kDefaultFilter, the working copy set in SetUp.
        user.ExpectText(IDC_FILTER_WORD, u"")
            .Pick(IDC_FILTER_TYPE, u"Note Message")
            .ExpectText(IDC_FILTER_WORD, kDefaultFilter)
            .Pick(IDC_FILTER_TYPE, u"Lock Message")
            .ExpectText(IDC_FILTER_WORD, kDefaultFilter)
            .Choose(u"Cancel");
    });
}

TEST_F(RemoteLock, PickingATypeShowsItsWordSyntaxAndLines) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestKill), ERROR_SUCCESS);
    RunFilter([](ScriptedUser& user) {
        ExpectSyntax(user, kKillSyntax);
        // Starting from KILL, picking a type shows its stored word, its syntax and its type lines.
        user.Pick(IDC_FILTER_TYPE, u"Note Message").ExpectText(IDC_FILTER_WORD, u"NoteWord");
        ExpectSyntax(user, kNoteSyntax);
        ExpectTypeLines(user, false, true)
            // What was typed gives way to the word of the type picked.
            .Type(IDC_FILTER_WORD, u"Typed")
            .Pick(IDC_FILTER_TYPE, u"Lock Message")
            .ExpectText(IDC_FILTER_WORD, u"LockWord");
        ExpectSyntax(user, kLockSyntax);
        ExpectTypeLines(user, true, false).Choose(u"Cancel");
    });
}

// Until a type is picked every repaint draws the stored type's line; afterwards the line follows
// the choice.
TEST_F(RemoteLock, RepaintsFollowTheStoreUntilATypeIsPicked) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestLock), ERROR_SUCCESS);
    RunFilter([](ScriptedUser& user) {
        // Before any pick, RequestSyntaxRepaint is 1. The repaint caused by rotating then draws
        // the syntax from the store, so writing NOTE before rotating shows the NOTE line.
        ExpectSyntax(user, kLockSyntax)
            .Expect("the repaint follows the store",
                    [](const Screen&) { return RequestSyntaxRepaint == 1; })
            .Do([] { WriteSettingText(settings::RLMData, kRemoteRequestNote); })
            .Rotate();
        ExpectSyntax(user, kNoteSyntax);
        ExpectTypeLines(user, false, true)
            .ExpectSelection(IDC_FILTER_TYPE, u"Lock Message")  // the box stays as it was
            .Pick(IDC_FILTER_TYPE, u"Note Message")
            .Expect("the repaint follows the choice",
                    [](const Screen&) { return RequestSyntaxRepaint == 0; })
            .Pick(IDC_FILTER_TYPE, u"Lock Message");
        ExpectSyntax(user, kLockSyntax);
        ExpectTypeLines(user, true, false)
            .Do([] { WriteSettingText(settings::RLMData, kRemoteRequestKill); })
            .Rotate();
        ExpectSyntax(user, kLockSyntax);  // not lost to the repaint either
        ExpectTypeLines(user, true, false).Choose(u"Cancel");
    });
}

TEST_F(RemoteLock, SavingNoteStoresItsWordAndReopensOnNote) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestLock), ERROR_SUCCESS);
    const INT_PTR result = RunFilter([](ScriptedUser& user) {
        user.Pick(IDC_FILTER_TYPE, u"Note Message")
            .Type(IDC_FILTER_WORD, Retype(u"FoundIt"))
            .Choose(u"OK");
    });
    EXPECT_EQ(result, IDOK);
    // The NOTE type is stored with its word, and only this type's word is written.
    EXPECT_EQ(ReadText(settings::RLMData), u"NOTE");
    EXPECT_EQ(ReadText(settings::RLMNoteFilter), u"FoundIt");
    EXPECT_EQ(ReadText(settings::RLMLockFilter), u"LockWord");  // one type per OK
    // RLData and the word are written at fixed sizes, 25 and 100 bytes, whatever the word's
    // length.
    EXPECT_EQ(StoredBytes(settings::RLMData), 25u);
    EXPECT_EQ(StoredBytes(settings::RLMNoteFilter), 100u);

    // On reopening, the stored NOTE type is selected with its saved word.
    RunFilter([](ScriptedUser& user) {
        user.ExpectSelection(IDC_FILTER_TYPE, u"Note Message")
            .ExpectText(IDC_FILTER_WORD, u"FoundIt");
        ExpectSyntax(user, kNoteSyntax);
        ExpectTypeLines(user, false, true).Choose(u"Cancel");
    });
}

TEST_F(RemoteLock, SavingLockStoresItsWord) {
    struct Case {
        std::u16string typed;
        std::u16string stored;
    } const cases[] = {
        {u"MyPhone", u"MyPhone"},
        {u"", u""},  // an empty field stores an empty word
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", u"ABCDEFGHIJKLMNOPQRSTUVWXY"},  // room for 25
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::Utf16ToUtf8(c.typed));
        // NOTE is stored before each round, so picking Lock is always a change of type.
        ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestNote), ERROR_SUCCESS);
        RunFilter([&c](ScriptedUser& user) {
            user.Pick(IDC_FILTER_TYPE, u"Lock Message")
                .Type(IDC_FILTER_WORD, Retype(c.typed))
                .ExpectText(IDC_FILTER_WORD, c.stored)
                .Choose(u"OK");
        });
        EXPECT_EQ(ReadText(settings::RLMData), u"LOCK");
        EXPECT_EQ(ReadText(settings::RLMLockFilter), c.stored);
        EXPECT_EQ(ReadText(settings::RLMNoteFilter), u"NoteWord");
        // The lock word is written with 100 bytes even when it is empty.
        EXPECT_EQ(StoredBytes(settings::RLMLockFilter), 100u);
    }
}

TEST_F(RemoteLock, ALongerStoredWordIsShownCut) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestLock), ERROR_SUCCESS);
    ASSERT_EQ(WriteSettingText(settings::RLMLockFilter, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"),
              ERROR_SUCCESS);
    RunFilter([](ScriptedUser& user) {
        // The stored 30-character word is cut to 25 for the field. Typing at that length adds
        // nothing, so OK stores the cut word.
        user.ExpectText(IDC_FILTER_WORD, u"ABCDEFGHIJKLMNOPQRSTUVWXY")
            .Type(IDC_FILTER_WORD, u"Z")
            .ExpectText(IDC_FILTER_WORD, u"ABCDEFGHIJKLMNOPQRSTUVWXY")
            .Choose(u"OK");
    });
    EXPECT_EQ(ReadText(settings::RLMLockFilter), u"ABCDEFGHIJKLMNOPQRSTUVWXY");
}

// The working copies outlive the dialog: a value that went missing leaves what was read or saved
// last.
TEST_F(RemoteLock, AMissingWordLeavesTheWorkingCopy) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestLock), ERROR_SUCCESS);
    RunFilter([](ScriptedUser& user) {
        user.Pick(IDC_FILTER_TYPE, u"Note Message")
            .Type(IDC_FILTER_WORD, Retype(u"SavedNote"))
            .Choose(u"OK");
    });
    // Both stored words are deleted between the two runs, while the working copies keep what was
    // read or saved.
    DeleteValue(kConfigurationKey, settings::RLMLockFilter.name);
    DeleteValue(kConfigurationKey, settings::RLMNoteFilter.name);
    RunFilter([](ScriptedUser& user) {
        // The second run opens on the NOTE type saved by the first run. It shows SavedNote from
        // the working copy, and Lock shows the LockWord read at the first opening.
        user.ExpectText(IDC_FILTER_WORD, u"SavedNote")
            .Pick(IDC_FILTER_TYPE, u"Lock Message")
            .ExpectText(IDC_FILTER_WORD, u"LockWord")  // read at the first opening
            .Choose(u"Cancel");
    });
}

TEST_F(RemoteLock, FilterCancelEscapeAndCloseStoreNothing) {
    ASSERT_EQ(WriteSettingText(settings::RLMData, kRemoteRequestLock), ERROR_SUCCESS);
    const std::string before = DumpRegistry();
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.what);
        const INT_PTR result = RunFilter([&way](ScriptedUser& user) {
            // A new type and word are entered before leaving, so a store would show in the
            // registry dump.
            user.Pick(IDC_FILTER_TYPE, u"Note Message").Type(IDC_FILTER_WORD, Retype(u"Other"));
            way.take(user);
        });
        EXPECT_EQ(result, IDCANCEL);
        // Each way out returns IDCANCEL and leaves the registry exactly as before.
        EXPECT_EQ(DumpRegistry(), before);
    }
}

}  // namespace
