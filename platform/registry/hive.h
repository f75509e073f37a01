// One registry hive: the keys and values of a device, kept in an SQLite file shared by every
// process of the device.
//
// Keys are rows with a folded full path ("HKEY_LOCAL_MACHINE\SOFTWARE\PELMORA"), so that opening
// a key is one index lookup however deep it is, and deleting a subtree is one range. Key ids are
// never reused, so a handle to a deleted key can tell that its key is gone even after a key of the
// same name was created again. Values are raw bytes with their type, exactly as written.
//
// Every write is its own IMMEDIATE transaction committed with synchronous=FULL in WAL mode: when
// a write returns it is visible to every process and on disk. The connection is shared by all
// threads of the process and serialised here.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "busy_retry.h"
#include "key_path.h"
#include "platform/types.h"
#include "statement.h"

namespace platform::registry {

// Why a hive could not be used: the platform error and a message that names the file.
struct HiveError {
    LONG code;
    std::string message;
};

// Where an enumeration of one key last found an item: its index and its place in the order (the
// folded path of a subkey, the row of a value). Kept per open handle, one for subkeys and one for
// values, and used only with that handle's key.
struct EnumCursor {
    bool valid = false;
    DWORD index = 0;
    std::u16string path;
    std::int64_t row = 0;
};

struct ValueInfo {
    DWORD type;
    DWORD size;  // bytes stored
};

class Hive {
  public:
    // Opens the hive file, creating it and its folder when missing. A file that is not a hive of
    // ours is never modified.
    static std::expected<std::shared_ptr<Hive>, HiveError> Open(const std::filesystem::path& file);
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Reads the whole file to find damage that ordinary lookups may not touch.
    std::expected<void, HiveError> Check();

    // ERROR_SUCCESS while the key exists, ERROR_KEY_DELETED once it was deleted.
    LONG CheckKey(KeyId key);

    // The key with folded full path `path`, found below `parent`, which must still exist.
    std::expected<KeyId, LONG> FindKey(KeyId parent, std::u16string_view path);

    struct Created {
        KeyId id;
        bool created;  // false: it existed already
    };
    // Opens or creates the key `names` below `parent` (folded path `parent_path`), creating the
    // missing keys on the way. With `may_create` false, a missing key is ERROR_ACCESS_DENIED and
    // nothing is created.
    std::expected<Created, LONG> CreateKey(KeyId parent, std::u16string_view parent_path,
                                           std::span<const std::u16string_view> names,
                                           bool may_create);

    // Deletes the key with folded path `path` and everything below it; `parent` (the handle's
    // key) must still exist.
    LONG DeleteTree(KeyId parent, std::u16string_view path);

    // Type and size of a value; its bytes are copied into `buffer` only when they fit.
    std::expected<ValueInfo, LONG> ReadValue(KeyId key, std::u16string_view name,
                                             std::span<BYTE> buffer);
    LONG WriteValue(KeyId key, std::u16string_view name, DWORD type, std::span<const BYTE> data);
    LONG DeleteValue(KeyId key, std::u16string_view name);

    // Enumeration by index: subkeys in name order, values in the order they were first written.
    // A listing asks for 0, 1, 2 ... in turn, so `cursor` keeps where the last call found its
    // item: the same index or the next one is found from there in one index lookup, any other
    // index is counted from the start. A key changed between calls may therefore list an item
    // twice or not at all, as on the device, but never fails because of it.
    std::expected<std::u16string, LONG> SubkeyAt(KeyId key, DWORD index, EnumCursor& cursor);
    struct NamedValue {
        std::u16string name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::expected<NamedValue, LONG> ValueAt(KeyId key, DWORD index, EnumCursor& cursor);

  private:
    Hive(sqlite3* db, std::filesystem::path file) : connection_{db}, file_(std::move(file)) {}
    static std::expected<std::shared_ptr<Hive>, HiveError> OpenOnce(
        const std::filesystem::path& file);
    std::expected<void, HiveError> Prepare();
    // Brings a hive of an earlier format version up to this one.
    std::expected<void, HiveError> Upgrade();
    HiveError Failure(std::string_view what) const;
    // Why a lookup of `key` found nothing: the key is gone, or the thing asked for is.
    LONG Missing(KeyId key);
    std::expected<KeyId, LONG> LookUp(std::u16string_view path);

    // Declared first so that it closes after every statement is finalised.
    struct Connection {
        sqlite3* db;
        ~Connection();
    } connection_;
    sqlite3* const& db_ = connection_.db;
    std::filesystem::path file_;
    std::mutex mutex_;

    // Statements, prepared once per connection.
    Statement begin_, commit_, rollback_;
    Statement key_exists_, find_key_, insert_key_, delete_tree_values_, delete_tree_keys_;
    Statement read_value_, upsert_value_, delete_value_;
    // Each enumeration has three forms: by offset, and from or after the cursor's item.
    Statement subkey_at_, subkey_from_, subkey_after_, value_at_, value_from_, value_after_;
};

}  // namespace platform::registry
