// The contacts store: <root>/contacts.db, one row per contact, one column per field.
#include <algorithm>
#include <string>

#include "../store/device_db.h"
#include "platform/host/pim.h"

namespace platform::contacts {
namespace {

using C = Contact;
// This order fixes the table's column order, the SELECT lists and the bind indices. Column 0 is
// always oid, so field i is read from column i + 1.
constexpr Field kFields[] = {
    {"first_name", &C::first_name}, {"last_name", &C::last_name}, {"email1", &C::email1},
    {"email2", &C::email2},         {"email3", &C::email3},       {"home", &C::home},
    {"home2", &C::home2},           {"business", &C::business},   {"business2", &C::business2},
    {"assistant", &C::assistant},
};

constexpr std::string_view kFile = "contacts.db";

// AUTOINCREMENT keeps SQLite from handing out a removed row's oid again. Each field is a BLOB
// column that must be present, with empty text stored as empty.
std::string Schema() {
    std::string sql = "CREATE TABLE IF NOT EXISTS contacts(oid INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const Field& field : kFields) {
        sql += ", ";
        sql += field.name;
        sql += " BLOB NOT NULL";
    }
    sql += ");";
    return sql;
}

// The schema text is built once and kept. The database is opened anew on every call and given the
// schema, which creates the table when it is missing.
std::expected<store::Database, std::string> OpenStore() {
    static const std::string schema = Schema();
    return store::Database::Open(kFile, schema.c_str());
}

// Each name is preceded by ", " so the result appends directly to "SELECT oid". Add drops the
// first two characters to get a plain list.
std::string Columns() {
    std::string columns;
    for (const Field& field : kFields) {
        columns += ", ";
        columns += field.name;
    }
    return columns;
}

// Reads the columns in the order Columns listed them, which assumes the statement selected oid
// first.
Contact Read(const store::Statement& row) {
    Contact contact;
    contact.oid = row.Int(0);
    int column = 1;
    for (const Field& field : kFields) {
        contact.*field.member = row.Text(column++);
    }
    return contact;
}

// Texts are read back by C-string readers on the device; an embedded NUL would cut them short.
std::expected<void, std::string> Check(const Contact& contact) {
    for (const Field& field : kFields) {
        if ((contact.*field.member).find(u'\0') != std::u16string::npos) {
            return std::unexpected(std::string(field.name) + ": contains a NUL character");
        }
    }
    return {};
}

std::string NotFound(std::int64_t oid) {
    return "no contact with oid " + std::to_string(oid);
}

}  // namespace

std::span<const Field> Fields() {
    return kFields;
}

// Rows come back ordered by oid, which is also insertion order, since AUTOINCREMENT oids only
// grow.
std::expected<std::vector<Contact>, std::string> List() {
    auto db = OpenStore();
    if (!db) {
        return std::unexpected(db.error());
    }
    const std::string sql = "SELECT oid" + Columns() + " FROM contacts ORDER BY oid";
    store::Statement select(*db, sql.c_str());
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the contacts"));
    }
    std::vector<Contact> contacts;
    int rc;
    while ((rc = select.Step()) == SQLITE_ROW) {
        contacts.push_back(Read(select));
    }
    if (rc != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot read the contacts"));
    }
    return contacts;
}

std::expected<Contact, std::string> Get(std::int64_t oid) {
    auto db = OpenStore();
    if (!db) {
        return std::unexpected(db.error());
    }
    const std::string sql = "SELECT oid" + Columns() + " FROM contacts WHERE oid = ?1";
    store::Statement select(*db, sql.c_str());
    if (!select.ok()) {
        return std::unexpected(db->Failure("cannot read the contacts"));
    }
    select.Bind(1, oid);
    const int rc = select.Step();
    if (rc == SQLITE_ROW) {
        return Read(select);
    }
    // Finishing without a row means the oid is not in the store, and that is reported with
    // NotFound's text. Any other step result is a database failure.
    if (rc == SQLITE_DONE) {
        return std::unexpected(NotFound(oid));
    }
    return std::unexpected(db->Failure("cannot read the contacts"));
}

// The contact's own oid is ignored. SQLite assigns a new one, and that is what the call returns.
std::expected<std::int64_t, std::string> Add(const Contact& contact) {
    // The check runs before the database is opened, so a refused contact leaves the store
    // untouched.
    if (auto checked = Check(contact); !checked) {
        return std::unexpected(checked.error());
    }
    auto db = OpenStore();
    if (!db) {
        return std::unexpected(db.error());
    }
    std::string sql = "INSERT INTO contacts(" + Columns().substr(2) + ") VALUES(";
    // For the ten fields this builds "?1, ?2, ..., ?10".
    for (std::size_t i = 1; i <= std::size(kFields); ++i) {
        sql += (i == 1 ? "?" : ", ?") + std::to_string(i);
    }
    sql += ")";
    store::Statement insert(*db, sql.c_str());
    if (!insert.ok()) {
        return std::unexpected(db->Failure("cannot add the contact"));
    }
    int index = 1;
    for (const Field& field : kFields) {
        insert.Bind(index++, std::u16string_view(contact.*field.member));
    }
    if (insert.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot add the contact"));
    }
    return sqlite3_last_insert_rowid(db->get());
}

std::expected<void, std::string> Update(const Contact& contact) {
    if (auto checked = Check(contact); !checked) {
        return std::unexpected(checked.error());
    }
    auto db = OpenStore();
    if (!db) {
        return std::unexpected(db.error());
    }
    std::string sql = "UPDATE contacts SET ";
    int index = 1;
    for (const Field& field : kFields) {
        sql += (index == 1 ? "" : ", ") + std::string(field.name) + " = ?" + std::to_string(index);
        ++index;
    }
    // The fields take ?1 to ?10, and the oid takes the next index, ?11.
    sql += " WHERE oid = ?" + std::to_string(index);
    store::Statement update(*db, sql.c_str());
    if (!update.ok()) {
        return std::unexpected(db->Failure("cannot change the contact"));
    }
    index = 1;
    for (const Field& field : kFields) {
        update.Bind(index++, std::u16string_view(contact.*field.member));
    }
    update.Bind(index, contact.oid);
    if (update.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot change the contact"));
    }
    // An UPDATE that matches no row still finishes with SQLITE_DONE, so only the change count
    // shows that the oid was absent.
    if (sqlite3_changes(db->get()) == 0) {
        return std::unexpected(NotFound(contact.oid));
    }
    return {};
}

std::expected<void, std::string> Remove(std::int64_t oid) {
    auto db = OpenStore();
    if (!db) {
        return std::unexpected(db.error());
    }
    store::Statement remove(*db, "DELETE FROM contacts WHERE oid = ?1");
    if (!remove.ok()) {
        return std::unexpected(db->Failure("cannot remove the contact"));
    }
    remove.Bind(1, oid);
    if (remove.Step() != SQLITE_DONE) {
        return std::unexpected(db->Failure("cannot remove the contact"));
    }
    // As with Update, a DELETE of a missing oid succeeds, and only the change count reveals it.
    if (sqlite3_changes(db->get()) == 0) {
        return std::unexpected(NotFound(oid));
    }
    return {};
}

}  // namespace platform::contacts
