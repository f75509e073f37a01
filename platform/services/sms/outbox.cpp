/*
 * Keeps the device's sent SMS messages as rows of an SQLite table. AddToOutbox writes one
 * OutboxMessage and returns the row id as its message id, and Outbox reads every row back in id
 * order. Each call opens the database file on its own, passing the schema, so the table is created
 * on first use and no connection is held between calls. A NULL service centre stands for the
 * default centre, and a NULL validity means none. The text is stored only as its raw UTF-16 bytes
 * and is rebuilt from them when read.
 */
#include "outbox.h"

#include <cstring>
#include <span>

#include "../store/device_db.h"
#include "platform/host/clock_seam.h"

namespace platform::sms {
namespace {

// Only the service centre and validity columns may be NULL. Every other column must be bound on
// each insert, so a new NOT NULL column needs a matching Bind in AddToOutbox.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS outbox(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    time_ms INTEGER NOT NULL,
    protocol BLOB NOT NULL,
    address_type INTEGER NOT NULL,
    address BLOB NOT NULL,
    smsc_type INTEGER,
    smsc BLOB,
    validity BLOB,
    data BLOB NOT NULL,
    encoding INTEGER NOT NULL,
    options INTEGER NOT NULL,
    message_options INTEGER NOT NULL,
    message_class INTEGER NOT NULL,
    replace_option INTEGER NOT NULL,
    header BLOB NOT NULL);
)sql";

constexpr std::string_view kFile = "sms.db";

// Reads the bytes as UTF-16 code units in host byte order and drops a trailing odd byte, so 5
// bytes give 2 units. The empty check keeps memcpy away from the data pointer of an empty vector.
std::u16string AsText(const std::vector<BYTE>& data) {
    std::u16string text(data.size() / sizeof(char16_t), u'\0');
    if (!text.empty()) {
        std::memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
    }
    return text;
}

}  // namespace

std::expected<SMS_MESSAGE_ID, std::string> AddToOutbox(const OutboxMessage& message) {
    auto db = store::Database::Open(kFile, kSchema);
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement insert(
        *db,
        "INSERT INTO outbox(time_ms, protocol, address_type, address, smsc_type, smsc, validity, "
        "data, encoding, options, message_options, message_class, replace_option, header) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!insert.ok()) {
        return std::unexpected(db->Failure("cannot record the message"));
    }
    // The stored time comes from the device clock seam when the row is inserted, so any time_ms
    // already in the message is ignored, as is its id.
    insert.Bind(1, clock::DeviceNowMs())
        .Bind(2, message.protocol)
        .Bind(3, std::int64_t{message.address_type})
        .Bind(4, message.address);
    // NULL in both centre columns marks the default service centre. Outbox turns a NULL smsc_type
    // back into default_service_centre.
    if (message.default_service_centre) {
        insert.BindNull(5).BindNull(6);
    } else {
        insert.Bind(5, std::int64_t{message.service_centre_type}).Bind(6, message.service_centre);
    }
    // The validity is stored as the raw bytes of the SYSTEMTIME and is read back by a plain byte
    // copy.
    if (message.validity) {
        insert.Bind(
            7, std::span(reinterpret_cast<const BYTE*>(&*message.validity), sizeof(SYSTEMTIME)));
    } else {
        insert.BindNull(7);
    }
    insert.Bind(8, std::span<const BYTE>(message.data))
        .Bind(9, std::int64_t{message.encoding})
        .Bind(10, std::int64_t{message.options})
        .Bind(11, std::int64_t{message.message_options})
        .Bind(12, std::int64_t{message.message_class})
        .Bind(13, std::int64_t{message.replace_option})
        .Bind(14, std::span<const BYTE>(message.header));
    // A single step must finish the insert; any other result is reported through the database's
    // failure text and no id is returned.
    if (insert.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot record the message"));
    }
    // The AUTOINCREMENT row id becomes the message id. Such ids only grow and are not reused after
    // rows are deleted, so each sent message keeps a distinct id.
    return static_cast<SMS_MESSAGE_ID>(sqlite3_last_insert_rowid(db->get()));
}

std::expected<std::vector<OutboxMessage>, std::string> Outbox() {
    auto db = store::Database::Open(kFile, kSchema);
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement select(
        *db,
        "SELECT id, time_ms, protocol, address_type, address, smsc_type, smsc, validity, data, "
        "encoding, options, message_options, message_class, replace_option, header "
        "FROM outbox ORDER BY id");
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the outbox"));
    }
    std::vector<OutboxMessage> messages;
    int rc;
    // Rows arrive in ascending id, which is insertion order. The loop ends on the first result
    // that is not SQLITE_ROW, and anything but SQLITE_DONE is reported as a failure, discarding
    // the rows already read.
    while ((rc = select.Step()) == SQLITE_ROW) {
        OutboxMessage m;
        m.id = static_cast<SMS_MESSAGE_ID>(select.Int(0));
        m.time_ms = select.Int(1);
        m.protocol = select.Text(2);
        m.address_type = static_cast<SMS_ADDRESS_TYPE>(select.Int(3));
        m.address = select.Text(4);
        // The centre columns are read only when smsc_type is not NULL. Otherwise the message keeps
        // whatever centre fields it was constructed with.
        m.default_service_centre = select.IsNull(5);
        if (!m.default_service_centre) {
            m.service_centre_type = static_cast<SMS_ADDRESS_TYPE>(select.Int(5));
            m.service_centre = select.Text(6);
        }
        // Only a blob of exactly sizeof(SYSTEMTIME) bytes becomes a validity. A NULL or
        // differently sized value leaves it unset.
        if (const std::span<const BYTE> validity = select.Blob(7);
            validity.size() == sizeof(SYSTEMTIME)) {
            SYSTEMTIME time;
            std::memcpy(&time, validity.data(), sizeof time);
            m.validity = time;
        }
        const std::span<const BYTE> data = select.Blob(8);
        m.data.assign(data.begin(), data.end());
        // The text is derived from the same bytes that fill data, so the two fields always agree
        // after a read.
        m.text = AsText(m.data);
        m.encoding = static_cast<SMS_DATA_ENCODING>(select.Int(9));
        m.options = static_cast<DWORD>(select.Int(10));
        m.message_options = static_cast<DWORD>(select.Int(11));
        m.message_class = static_cast<PROVIDER_SPECIFIC_MESSAGE_CLASS>(select.Int(12));
        m.replace_option = static_cast<PROVIDER_SPECIFIC_REPLACE_OPTION>(select.Int(13));
        const std::span<const BYTE> header = select.Blob(14);
        m.header.assign(header.begin(), header.end());
        messages.push_back(std::move(m));
    }
    if (rc != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot read the outbox"));
    }
    return messages;
}

}  // namespace platform::sms
