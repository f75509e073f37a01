/*
 * Stores the call log and named settings in one SQLite database file shared by the device's
 * processes. Each public function opens the file with the schema, which creates missing tables,
 * prepares one statement, binds, steps it and turns any failure into an error string; no
 * connection is kept between calls. Calls get AUTOINCREMENT ids, so SQLite never reuses an id of a
 * deleted row. Directions and outcomes are stored as words and read back by matching the same
 * words. The own number is one of the settings and is checked by CheckNumber before it is written.
 */
#include "phone_store.h"

#include <algorithm>

#include "../store/device_db.h"
#include "platform/host/clock_seam.h"

namespace platform::phone {
namespace {

// The settings name is the primary key, which the upsert in WriteSetting relies on to keep one
// value per name.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS calls(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    time_ms INTEGER NOT NULL,
    direction TEXT NOT NULL,
    number BLOB NOT NULL,
    withheld INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    called_party BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS settings(
    name TEXT PRIMARY KEY,
    value BLOB NOT NULL);
)sql";

constexpr std::string_view kFile = "phone.db";
// Read maps a stored word back by trying each outcome here; an outcome left out of this list could
// never be read back.
constexpr CallOutcome kOutcomes[] = {CallOutcome::kRinging, CallOutcome::kDropped,
                                     CallOutcome::kAccepted, CallOutcome::kDialled};
// Ends with a blank so a clause can be appended directly; the column order fixes the indexes 0 to
// 6 used by Read.
constexpr const char* kColumns =
    "SELECT id, time_ms, direction, number, withheld, outcome, called_party FROM calls ";

std::expected<store::Database, std::string> Open() {
    return store::Database::Open(kFile, kSchema);
}

// Every direction other than incoming is stored as "outgoing".
std::string_view DirectionName(CallDirection direction) {
    return direction == CallDirection::kIncoming ? "incoming" : "outgoing";
}

// A direction word other than "outgoing" reads as incoming; an outcome word matching no name
// leaves the outcome as CallRecord initialises it.
CallRecord Read(const store::Statement& row) {
    CallRecord record;
    record.id = row.Int(0);
    record.time_ms = row.Int(1);
    record.direction =
        row.Word(2) == "outgoing" ? CallDirection::kOutgoing : CallDirection::kIncoming;
    record.number = row.Text(3);
    record.withheld = row.Int(4) != 0;
    const std::string outcome = row.Word(5);
    for (CallOutcome o : kOutcomes) {
        if (OutcomeName(o) == outcome)
            record.outcome = o;
    }
    record.called_party = row.Text(6);
    return record;
}

}  // namespace

// These words are what the outcome column holds, so renaming one would stop existing rows from
// reading back as that outcome. "unknown" covers values outside the enumerators.
std::string_view OutcomeName(CallOutcome outcome) {
    switch (outcome) {
        case CallOutcome::kRinging:
            return "ringing";
        case CallOutcome::kDropped:
            return "dropped";
        case CallOutcome::kAccepted:
            return "accepted";
        case CallOutcome::kDialled:
            return "dialled";
    }
    return "unknown";
}

// The time comes from the device clock, which tests can fake.
std::expected<std::int64_t, std::string> LogCall(CallDirection direction,
                                                 std::u16string_view number, bool withheld,
                                                 CallOutcome outcome,
                                                 std::u16string_view called_party) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement insert(*db,
                            "INSERT INTO calls(time_ms, direction, number, withheld, outcome, "
                            "called_party) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    if (!insert.ok()) {
        return std::unexpected(db->Failure("cannot record the call"));
    }
    insert.Bind(1, clock::DeviceNowMs())
        .BindWord(2, DirectionName(direction))
        .Bind(3, number)
        .Bind(4, std::int64_t{withheld ? 1 : 0})
        .BindWord(5, OutcomeName(outcome))
        .Bind(6, called_party);
    if (insert.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot record the call"));
    }
    // The connection was opened for this call alone, so its last insert rowid is this row's id.
    return sqlite3_last_insert_rowid(db->get());
}

// An UPDATE matching no row still succeeds in SQLite, so zero changed rows are reported as an
// error naming the id.
std::expected<void, std::string> SetCallOutcome(std::int64_t id, CallOutcome outcome) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement update(*db, "UPDATE calls SET outcome = ?1 WHERE id = ?2");
    if (!update.ok()) {
        return std::unexpected(db->Failure("cannot record the call's outcome"));
    }
    update.BindWord(1, OutcomeName(outcome)).Bind(2, id);
    if (update.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot record the call's outcome"));
    }
    if (sqlite3_changes(db->get()) == 0) {
        return std::unexpected("no call " + std::to_string(id) + " in the call log");
    }
    return {};
}

// Ordered by id, which is insertion order. A failure partway through discards the rows already
// read.
std::expected<std::vector<CallRecord>, std::string> CallLog() {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement select(*db, (std::string(kColumns) + "ORDER BY id").c_str());
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the call log"));
    }
    std::vector<CallRecord> calls;
    int rc;
    // Only SQLITE_DONE ends the loop cleanly; any other code is a read failure.
    while ((rc = select.Step()) == SQLITE_ROW) {
        calls.push_back(Read(select));
    }
    if (rc != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot read the call log"));
    }
    return calls;
}

// The id is the primary key, so at most one row comes back; SQLITE_DONE on the first step means
// the id is absent.
std::expected<CallRecord, std::string> FindCall(std::int64_t id) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement select(*db, (std::string(kColumns) + "WHERE id = ?1").c_str());
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the call log"));
    }
    select.Bind(1, id);
    const int rc = select.Step();
    if (rc == SQLITE_ROW) {
        return Read(select);
    }
    if (rc == SQLITE_DONE) {
        return std::unexpected("no call " + std::to_string(id) + " in the call log");
    }
    return std::unexpected(db->Failure("cannot read the call log"));
}

// Tells three cases apart: a stored value, nullopt when no row exists, and an error. A setting
// written as empty text therefore differs from one never written.
std::expected<std::optional<std::u16string>, std::string> ReadSetting(const char* name) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement select(*db, "SELECT value FROM settings WHERE name = ?1");
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the phone's settings"));
    }
    select.BindWord(1, name);
    const int rc = select.Step();
    if (rc == SQLITE_ROW) {
        return select.Text(0);
    }
    if (rc == SQLITE_DONE) {
        return std::optional<std::u16string>();
    }
    return std::unexpected(db->Failure("cannot read the phone's settings"));
}

// Inserts a new name or replaces the value of an existing one.
std::expected<void, std::string> WriteSetting(const char* name, std::u16string_view value) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement upsert(*db,
                            "INSERT INTO settings(name, value) VALUES(?1, ?2) "
                            "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    if (!upsert.ok()) {
        return std::unexpected(db->Failure("cannot change the phone's settings"));
    }
    upsert.BindWord(1, name).Bind(2, value);
    if (upsert.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot change the phone's settings"));
    }
    return {};
}

// Deleting a name that was never set still succeeds, since the DELETE just removes no rows.
std::expected<void, std::string> DeleteSetting(const char* name) {
    auto db = Open();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement remove(*db, "DELETE FROM settings WHERE name = ?1");
    // The || stops before binding and stepping when the statement failed to prepare.
    if (!remove.ok() || remove.BindWord(1, name).Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot change the phone's settings"));
    }
    return {};
}

namespace {
constexpr const char* kOwnNumber = "own_number";
constexpr std::size_t kMaxNumber = 40;
}  // namespace

// An unset own number reads as empty text, not as an error.
std::expected<std::u16string, std::string> OwnNumber() {
    auto value = ReadSetting(kOwnNumber);
    if (!value) {
        return std::unexpected(value.error());
    }
    return value->value_or(u"");
}

// Counts UTF-16 code units, so the limit is 40 of them. An empty number passes; "+1 (555)
// 010-0000" passes, while a letter anywhere fails.
std::expected<void, std::string> CheckNumber(std::u16string_view number) {
    if (number.size() > kMaxNumber) {
        return std::unexpected("a phone number has at most " + std::to_string(kMaxNumber) +
                               " characters");
    }
    const bool allowed = std::ranges::all_of(number, [](char16_t c) {
        return (c >= u'0' && c <= u'9') ||
               std::u16string_view(u"+*#()- ").find(c) != std::u16string_view::npos;
    });
    if (!allowed) {
        return std::unexpected(
            "a phone number holds only digits, blanks and the characters + * # ( ) -");
    }
    return {};
}

// Nothing is written when the check fails.
std::expected<void, std::string> SetOwnNumber(std::u16string_view number) {
    if (auto checked = CheckNumber(number); !checked) {
        return checked;
    }
    return WriteSetting(kOwnNumber, number);
}

}  // namespace platform::phone
