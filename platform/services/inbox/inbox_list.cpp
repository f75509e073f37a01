/*
 * Stores inbox messages in an SQLite table: AddToInbox inserts one row and returns its id, and
 * Inbox returns every row oldest first. Each call opens the database file itself with the schema,
 * whose CREATE TABLE IF NOT EXISTS lets whichever call comes first create the table. Failures come
 * back as an error message, never as a partial result.
 */
#include "inbox_list.h"

#include "../store/device_db.h"
#include "platform/host/inbox.h"

namespace platform::inbox {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS inbox(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    time_ms INTEGER NOT NULL,
    sender BLOB NOT NULL,
    text BLOB NOT NULL);
)sql";

constexpr std::string_view kFile = "sms.db";

}  // namespace

std::expected<std::int64_t, std::string> AddToInbox(std::int64_t time_ms, std::u16string_view from,
                                                    std::u16string_view text) {
    auto db = store::Database::Open(kFile, kSchema);
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement insert(*db, "INSERT INTO inbox(time_ms, sender, text) VALUES(?1, ?2, ?3)");
    if (!insert.ok()) {
        return std::unexpected(db->Failure("cannot keep the message in the inbox"));
    }
    insert.Bind(1, time_ms).Bind(2, from).Bind(3, text);
    if (insert.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot keep the message in the inbox"));
    }
    // The id the AUTOINCREMENT key just gave the row. Ids only grow, so ordering by id in Inbox
    // gives arrival order.
    return sqlite3_last_insert_rowid(db->get());
}

std::expected<std::vector<InboxMessage>, std::string> Inbox() {
    auto db = store::Database::Open(kFile, kSchema);
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement select(*db, "SELECT id, time_ms, sender, text FROM inbox ORDER BY id");
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the inbox"));
    }
    std::vector<InboxMessage> messages;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        messages.push_back(
            InboxMessage{select.Int(0), select.Int(1), select.Text(2), select.Text(3)});
    }
    // Step ended on something other than the last row, so the rows gathered so far are dropped and
    // the call fails.
    if (rc != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot read the inbox"));
    }
    return messages;
}

}  // namespace platform::inbox
