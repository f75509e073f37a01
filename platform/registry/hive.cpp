// The hive's operations on keys and values.
#include <algorithm>
#include <cstring>
#include <vector>

#include "hive.h"

namespace platform::registry {
namespace {

// Views the UTF-16 units in place as raw bytes, two per character, without copying; the span is
// valid only as long as `text`.
std::span<const BYTE> Bytes(std::u16string_view text) {
    return {reinterpret_cast<const BYTE*>(text.data()), text.size() * sizeof(char16_t)};
}

// The blob range [low, high) that holds exactly the paths below `path`: `path` + '\' + anything.
// Blobs compare bytewise, so the bound is the same prefix with its last byte raised by one.
struct Subtree {
    std::vector<BYTE> low;
    std::vector<BYTE> high;
};
// On a little-endian host the path "A" gives the prefix bytes 41 00 5C 00, so high ends in 01.
// "A\B" then falls inside the range, but "AB" and "A" itself fall outside.
Subtree Below(std::u16string_view path) {
    std::u16string prefix(path);
    prefix.push_back(u'\\');
    const std::span<const BYTE> bytes = Bytes(prefix);
    Subtree range{{bytes.begin(), bytes.end()}, {bytes.begin(), bytes.end()}};
    // The separator's last byte is never 0xFF (it is '\' in either byte order), so no carry.
    ++range.high.back();
    return range;
}

// Rolls back unless committed: every early return leaves the hive as it was.
class WriteTransaction {
  public:
    // BEGIN runs here, but its result is checked only in Begun; until Begun succeeds, open_ stays
    // false, so a failed BEGIN is never rolled back. Callers must call Begun before any work.
    WriteTransaction(const Statement& begin, const Statement& commit, const Statement& rollback)
        : commit_(commit), rollback_(rollback) {
        status_ = Query(begin).Step();
    }
    // A rollback runs on every path that leaves without a successful Commit, a failed Commit
    // included, because open_ then stays true.
    ~WriteTransaction() {
        if (open_) {
            Query(rollback_).Step();
        }
    }
    LONG Begun() {
        open_ = status_ == SQLITE_DONE;
        return open_ ? ERROR_SUCCESS : ErrorFromSqlite(status_);
    }
    LONG Commit() {
        const int rc = Query(commit_).Step();
        if (rc == SQLITE_DONE) {
            open_ = false;
            return ERROR_SUCCESS;
        }
        return ErrorFromSqlite(rc);
    }

  private:
    const Statement& commit_;
    const Statement& rollback_;
    int status_;
    bool open_ = false;
};

// How an enumeration call finds its item from the cursor of the last one.
enum class Resume { kSame, kNext, kCount };
// The cursor holds the last index returned and where that item lay. Example: after index
// 0xFFFFFFFF, a request for 0 compares 0x100000000 with 0 in 64 bits and counts from the start. In
// 32 bits the sum would wrap to 0 and wrongly resume.
Resume ResumeAt(const EnumCursor& cursor, DWORD index) {
    if (!cursor.valid) {
        return Resume::kCount;
    }
    if (index == cursor.index) {
        return Resume::kSame;  // asked again, with a larger buffer
    }
    if (static_cast<std::uint64_t>(index) == std::uint64_t{cursor.index} + 1) {
        return Resume::kNext;
    }
    return Resume::kCount;
}

}  // namespace

// ERROR_FILE_NOT_FOUND means the key row still exists, so only the item asked about is absent.
// ERROR_KEY_DELETED means the key itself is gone. Callers that want "key is live" treat
// ERROR_FILE_NOT_FOUND as success.
LONG Hive::Missing(KeyId key) {
    const LONG live = [&] {
        Query query(key_exists_);
        const int rc = query.Bind(1, key).Step();
        return rc == SQLITE_ROW    ? ERROR_SUCCESS
               : rc == SQLITE_DONE ? ERROR_KEY_DELETED
                                   : ErrorFromSqlite(rc);
    }();
    return live == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : live;
}

LONG Hive::CheckKey(KeyId key) {
    // The lock is taken inside the attempt, so Retrying's sleeps between tries never hold mutex_
    // against other threads.
    return Retrying([&]() -> LONG {
        std::lock_guard lock(mutex_);
        const LONG missing = Missing(key);
        return missing == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : missing;
    });
}

// Runs without locking; every caller already holds mutex_. Only SQLITE_DONE, meaning no row,
// becomes ERROR_FILE_NOT_FOUND.
std::expected<KeyId, LONG> Hive::LookUp(std::u16string_view path) {
    Query query(find_key_);
    const int rc = query.Bind(1, path).Step();
    if (rc == SQLITE_ROW) {
        return query.Int(0);
    }
    return std::unexpected(rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc));
}

// The search is by full path, not by parent id. A parent deleted and recreated under the same path
// would otherwise yield the newcomer's child, so non-root parents must still exist. Other lookup
// errors are returned unchanged.
std::expected<KeyId, LONG> Hive::FindKey(KeyId parent, std::u16string_view path) {
    return Retrying([&]() -> std::expected<KeyId, LONG> {
        std::lock_guard lock(mutex_);
        auto found = LookUp(path);
        // The parent may have been deleted (and a namesake created) since its handle was opened.
        if (parent > kLastRootId && (found || found.error() == ERROR_FILE_NOT_FOUND)) {
            if (const LONG missing = Missing(parent); missing != ERROR_FILE_NOT_FOUND) {
                return std::unexpected(missing);
            }
        }
        return found;
    });
}

// An existing key opens without a write transaction; a missing key is ERROR_ACCESS_DENIED unless
// may_create is set. The walk then reuses existing levels and inserts missing ones, and `created`
// reflects only the last level. With {"a","b"}, where only "a" exists, "b" is inserted and created
// is true.
std::expected<Hive::Created, LONG> Hive::CreateKey(KeyId parent, std::u16string_view parent_path,
                                                   std::span<const std::u16string_view> names,
                                                   bool may_create) {
    std::u16string full_path(parent_path);
    for (std::u16string_view name : names) {
        full_path = ChildPath(full_path, name);
    }
    // Opening an existing key needs no write lock.
    if (auto existing = FindKey(parent, full_path); existing) {
        return Created{*existing, false};
    } else if (existing.error() != ERROR_FILE_NOT_FOUND) {
        return std::unexpected(existing.error());
    }
    if (!may_create) {
        return std::unexpected(ERROR_ACCESS_DENIED);
    }

    return Retrying([&]() -> std::expected<Created, LONG> {
        std::lock_guard lock(mutex_);
        WriteTransaction transaction(begin_, commit_, rollback_);
        if (const LONG error = transaction.Begun(); error != ERROR_SUCCESS) {
            return std::unexpected(error);
        }
        // The parent is checked again inside the transaction, since it may have been deleted after
        // the read-only lookup above.
        if (const LONG missing = Missing(parent); missing != ERROR_FILE_NOT_FOUND) {
            return std::unexpected(missing);
        }
        Created result{parent, false};
        std::u16string path(parent_path);
        for (std::u16string_view name : names) {
            path = ChildPath(path, name);
            // Another process may have created this level since FindKey ran, so every level is
            // looked up again before inserting.
            if (auto found = LookUp(path); found) {
                result = {*found, false};
                continue;
            } else if (found.error() != ERROR_FILE_NOT_FOUND) {
                return std::unexpected(found.error());
            }
            Query insert(insert_key_);
            const int rc = insert.Bind(1, result.id).Bind(2, path).Bind(3, name).Step();
            if (rc != SQLITE_DONE) {
                return std::unexpected(ErrorFromSqlite(rc));
            }
            // The new row's id becomes the parent of the next name in the walk.
            result = {sqlite3_last_insert_rowid(db_), true};
        }
        if (const LONG error = transaction.Commit(); error != ERROR_SUCCESS) {
            return std::unexpected(error);
        }
        return result;
    });
}

// Values go first, then keys. Each statement gets the path itself plus Below's range, so the key
// and its true descendants match while a sibling such as "AB" beside "A" does not. A missing path
// returns LookUp's error and changes nothing.
LONG Hive::DeleteTree(KeyId parent, std::u16string_view path) {
    return Retrying([&]() -> LONG {
        std::lock_guard lock(mutex_);
        WriteTransaction transaction(begin_, commit_, rollback_);
        if (const LONG error = transaction.Begun(); error != ERROR_SUCCESS) {
            return error;
        }
        if (const LONG missing = Missing(parent); missing != ERROR_FILE_NOT_FOUND) {
            return missing;
        }
        if (auto found = LookUp(path); !found) {
            return found.error();
        }
        const Subtree below = Below(path);
        for (const Statement* statement : {&delete_tree_values_, &delete_tree_keys_}) {
            Query query(*statement);
            const int rc = query.Bind(1, path).Bind(2, below.low).Bind(3, below.high).Step();
            if (rc != SQLITE_DONE) {
                return ErrorFromSqlite(rc);
            }
        }
        return transaction.Commit();
    });
}

// The type and full size are always returned, but bytes are copied only when all of them fit. A
// too-small buffer receives nothing, and the caller can compare the size and ask again. An absent
// row is resolved by Missing into an absent value or a deleted key.
std::expected<ValueInfo, LONG> Hive::ReadValue(KeyId key, std::u16string_view name,
                                               std::span<BYTE> buffer) {
    return Retrying([&]() -> std::expected<ValueInfo, LONG> {
        std::lock_guard lock(mutex_);
        // The name is matched by its folded form, which WriteValue stores alongside the name as
        // given.
        const std::u16string folded = FoldName(name);
        Query query(read_value_);
        const int rc = query.Bind(1, key).Bind(2, std::u16string_view(folded)).Step();
        if (rc != SQLITE_ROW) {
            return std::unexpected(rc == SQLITE_DONE ? Missing(key) : ErrorFromSqlite(rc));
        }
        const std::span<const BYTE> data = query.Blob(1);
        if (data.size() <= buffer.size()) {
            std::ranges::copy(data, buffer.begin());
        }
        return ValueInfo{static_cast<DWORD>(query.Int(0)), static_cast<DWORD>(data.size())};
    });
}

LONG Hive::WriteValue(KeyId key, std::u16string_view name, DWORD type, std::span<const BYTE> data) {
    return Retrying([&]() -> LONG {
        std::lock_guard lock(mutex_);
        WriteTransaction transaction(begin_, commit_, rollback_);
        if (const LONG error = transaction.Begun(); error != ERROR_SUCCESS) {
            return error;
        }
        // The key is checked inside the transaction so a value is never written under a key
        // deleted since its handle was opened.
        if (const LONG missing = Missing(key); missing != ERROR_FILE_NOT_FOUND) {
            return missing;
        }
        Query upsert(upsert_value_);
        const int rc = upsert.Bind(1, key)
                           .Bind(2, std::u16string_view(FoldName(name)))
                           .Bind(3, name)
                           .Bind(4, static_cast<std::int64_t>(type))
                           .Bind(5, data)
                           .Step();
        if (rc != SQLITE_DONE) {
            return ErrorFromSqlite(rc);
        }
        return transaction.Commit();
    });
}

LONG Hive::DeleteValue(KeyId key, std::u16string_view name) {
    return Retrying([&]() -> LONG {
        std::lock_guard lock(mutex_);
        WriteTransaction transaction(begin_, commit_, rollback_);
        if (const LONG error = transaction.Begun(); error != ERROR_SUCCESS) {
            return error;
        }
        const std::u16string folded = FoldName(name);
        Query query(delete_value_);
        const int rc = query.Bind(1, key).Bind(2, std::u16string_view(folded)).Step();
        if (rc != SQLITE_DONE) {
            return ErrorFromSqlite(rc);
        }
        // Zero changed rows means nothing matched, and Missing tells whether the value or the
        // whole key is absent. The early return rolls back the empty transaction.
        if (sqlite3_changes(db_) == 0) {
            return Missing(key);
        }
        return transaction.Commit();
    });
}

// Reading indexes 0, 1, 2 in order counts only for 0; each later call resumes after the path the
// cursor saved. On success the cursor records this index and the item's path. Past the last item
// the call returns ERROR_NO_MORE_ITEMS, but only if the key still exists.
std::expected<std::u16string, LONG> Hive::SubkeyAt(KeyId key, DWORD index, EnumCursor& cursor) {
    return Retrying([&]() -> std::expected<std::u16string, LONG> {
        std::lock_guard lock(mutex_);
        const Resume resume = ResumeAt(cursor, index);
        Query query(resume == Resume::kSame   ? subkey_from_
                    : resume == Resume::kNext ? subkey_after_
                                              : subkey_at_);
        query.Bind(1, key);
        if (resume == Resume::kCount) {
            query.Bind(2, static_cast<std::int64_t>(index));
        } else {
            query.Bind(2, std::u16string_view(cursor.path));
        }
        const int rc = query.Step();
        if (rc == SQLITE_ROW) {
            cursor = {true, index, query.Text(1), 0};
            return query.Text(0);
        }
        if (rc != SQLITE_DONE) {
            return std::unexpected(ErrorFromSqlite(rc));
        }
        const LONG missing = Missing(key);
        return std::unexpected(missing == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : missing);
    });
}

// This follows SubkeyAt's scheme, except that the cursor keeps the row number from column 3 and an
// empty path. The data is copied into the result's own vector, so the result does not depend on
// the query after it ends.
std::expected<Hive::NamedValue, LONG> Hive::ValueAt(KeyId key, DWORD index, EnumCursor& cursor) {
    return Retrying([&]() -> std::expected<NamedValue, LONG> {
        std::lock_guard lock(mutex_);
        const Resume resume = ResumeAt(cursor, index);
        Query query(resume == Resume::kSame   ? value_from_
                    : resume == Resume::kNext ? value_after_
                                              : value_at_);
        query.Bind(1, key).Bind(
            2, resume == Resume::kCount ? static_cast<std::int64_t>(index) : cursor.row);
        const int rc = query.Step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) {
                return std::unexpected(ErrorFromSqlite(rc));
            }
            const LONG missing = Missing(key);
            return std::unexpected(missing == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : missing);
        }
        cursor = {true, index, {}, query.Int(3)};
        const std::span<const BYTE> data = query.Blob(2);
        return NamedValue{
            query.Text(0), static_cast<DWORD>(query.Int(1)), {data.begin(), data.end()}};
    });
}

}  // namespace platform::registry
