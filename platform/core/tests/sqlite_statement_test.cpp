// The platform's SQLite wrapper: what goes in through a bind comes back unchanged, a run leaves
// its statement ready for the next, and a statement that did not prepare runs as an error.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "../sqlite_statement.h"

using platform::sqlite::Exec;
using platform::sqlite::Query;
using platform::sqlite::Statement;

namespace {

// Deleter that lets unique_ptr close each test's in-memory database when the test ends.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// Each call opens a fresh private in-memory database holding one untyped column v, so values keep
// the storage class they were bound with. The handle is owned before the table is made.
std::unique_ptr<sqlite3, Closer> Memory() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    std::unique_ptr<sqlite3, Closer> owned(db);
    EXPECT_EQ(Exec(db, "CREATE TABLE t(v)"), SQLITE_OK);
    return owned;
}

// The texts are the empty string, a lone high surrogate and an embedded NUL. Each one must read
// back equal. typeof must report blob for each, so texts are stored as blobs, which keeps even the
// empty one from being NULL.
TEST(SqliteStatement, TextsComeBackAsTheyWentIn) {
    const auto db = Memory();
    const Statement insert(db.get(), "INSERT INTO t(v) VALUES(?1)", Statement::Use::Kept);
    const Statement select(db.get(), "SELECT v, typeof(v) FROM t");
    ASSERT_TRUE(insert.ok());
    ASSERT_TRUE(select.ok());
    const std::u16string texts[] = {u"", u"Jo", std::u16string(1, u'\xD800') + u"x",
                                    std::u16string(u"a\0b", 3)};
    for (const auto& text : texts) {
        Query run(insert);
        run.Bind(1, std::u16string(text));  // a temporary: the value is copied when bound
        EXPECT_EQ(run.Step(), SQLITE_DONE);
    }
    Query rows(select);
    for (const auto& text : texts) {
        ASSERT_EQ(rows.Step(), SQLITE_ROW);
        EXPECT_EQ(rows.Text(0), text);
        EXPECT_EQ(rows.Word(1), "blob");  // an empty text too, never NULL
    }
    EXPECT_EQ(rows.Step(), SQLITE_DONE);
}

// Each Query here is a temporary that binds, steps and ends with its statement, so the one insert
// is run four times. The NULL row then reads back as IsNull, as an empty Blob and as an empty
// Text.
TEST(SqliteStatement, EachKindOfValueRoundTrips) {
    const auto db = Memory();
    const Statement insert(db.get(), "INSERT INTO t(v) VALUES(?1)");
    Query(insert).Bind(1, std::int64_t{-5}).Step();
    Query(insert).BindWord(1, "ringing").Step();
    Query(insert).BindNull(1).Step();
    const std::vector<BYTE> bytes{0, 1, 0xff};
    Query(insert).Bind(1, std::span<const BYTE>(bytes)).Step();

    const Statement select(db.get(), "SELECT v FROM t ORDER BY rowid");
    Query rows(select);
    ASSERT_EQ(rows.Step(), SQLITE_ROW);
    EXPECT_EQ(rows.Int(0), -5);
    ASSERT_EQ(rows.Step(), SQLITE_ROW);
    EXPECT_EQ(rows.Word(0), "ringing");
    ASSERT_EQ(rows.Step(), SQLITE_ROW);
    EXPECT_TRUE(rows.IsNull(0));
    EXPECT_TRUE(rows.Blob(0).empty());
    EXPECT_EQ(rows.Text(0), u"");
    ASSERT_EQ(rows.Step(), SQLITE_ROW);
    EXPECT_FALSE(rows.IsNull(0));
    const auto blob = rows.Blob(0);
    EXPECT_EQ(std::vector<BYTE>(blob.begin(), blob.end()), bytes);
}

// Because of "?1 IS NULL", an unbound parameter matches every row. The first run binds 2 and
// counts 1. The second binds nothing and counts 2, which holds only if the first Query's bind was
// cleared when it ended.
TEST(SqliteStatement, ARunResetsItsStatementAndClearsItsBinds) {
    const auto db = Memory();
    Exec(db.get(), "INSERT INTO t(v) VALUES(1), (2)");
    const Statement select(db.get(), "SELECT count(*) FROM t WHERE v = ?1 OR ?1 IS NULL");
    for (const auto& [bind, count] : {std::pair{true, 1}, std::pair{false, 2}}) {
        Query run(select);
        if (bind) {
            run.Bind(1, std::int64_t{2});
        }
        ASSERT_EQ(run.Step(), SQLITE_ROW);
        EXPECT_EQ(run.Int(0), count);
    }
}

// A failed prepare leaves a Statement that is not ok, and running it through a Query returns
// SQLITE_MISUSE. Moving from it and then move-assigning a good statement must leave one that runs
// and yields 7.
TEST(SqliteStatement, AStatementThatDoesNotPrepareIsNotOkAndRunsAsAnError) {
    const auto db = Memory();
    Statement broken(db.get(), "SELECT FROM nowhere");
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(Query(broken).Bind(1, std::int64_t{1}).Step(), SQLITE_MISUSE);
    Statement moved = std::move(broken);
    moved = Statement(db.get(), "SELECT 7");
    ASSERT_TRUE(moved.ok());
    Query run(moved);
    ASSERT_EQ(run.Step(), SQLITE_ROW);
    EXPECT_EQ(run.Int(0), 7);
}

}  // namespace
