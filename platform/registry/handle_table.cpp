#include "handle_table.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "current_hive.h"

namespace platform::registry {
namespace {

// The listings on a predefined key, which has no handle of its own, for the hive they were on.
struct RootCursors {
    std::weak_ptr<Hive> hive;
    std::shared_ptr<EnumCursors> cursors;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<const OpenKey>> keys;
    std::array<RootCursors, kRootKeys.size()> roots;
    // Handle values count up in steps of 4 (they look like aligned pointers in a debugger) and
    // stay below the predefined keys' range.
    std::uintptr_t next = 0x1000;
};

Table& Handles() {
    static Table* table = new Table;  // lives until exit: other statics may close keys late
    return *table;
}

std::uintptr_t Token(HKEY handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

bool IsPredefinedKey(HKEY handle) {
    for (const RootKey& root : kRootKeys) {
        if (root.handle == handle) {
            return true;
        }
    }
    return false;
}

HKEY AddHandle(OpenKey key) {
    Table& table = Handles();
    key.cursors = std::make_shared<EnumCursors>();
    auto entry = std::make_shared<const OpenKey>(std::move(key));
    std::lock_guard lock(table.mutex);
    std::uintptr_t token = table.next;
    table.next += 4;
    if (table.next >= Token(HKEY_CLASSES_ROOT) && table.next <= Token(HKEY_USERS) + 4) {
        table.next = Token(HKEY_USERS) + 4;
    }
    table.keys.emplace(token, std::move(entry));
    return reinterpret_cast<HKEY>(token);
}

std::expected<std::shared_ptr<const OpenKey>, LONG> ResolveHandle(HKEY handle) {
    Table& table = Handles();
    for (std::size_t i = 0; i < kRootKeys.size(); ++i) {
        const RootKey& root = kRootKeys[i];
        if (root.handle == handle) {
            auto hive = CurrentHive();
            if (!hive) {
                return std::unexpected(hive.error().code);
            }
            std::shared_ptr<EnumCursors> cursors;
            {
                std::lock_guard lock(table.mutex);
                RootCursors& kept = table.roots[i];
                if (kept.cursors == nullptr || kept.hive.lock() != *hive) {
                    kept = {*hive, std::make_shared<EnumCursors>()};
                }
                cursors = kept.cursors;
            }
            return std::make_shared<const OpenKey>(OpenKey{
                std::move(*hive), root.id, std::u16string(root.path), KEY_ALL_ACCESS, cursors});
        }
    }
    std::lock_guard lock(table.mutex);
    const auto found = table.keys.find(Token(handle));
    if (found == table.keys.end()) {
        return std::unexpected(ERROR_INVALID_HANDLE);
    }
    return found->second;
}

bool RemoveHandle(HKEY handle) {
    Table& table = Handles();
    std::shared_ptr<const OpenKey> closing;  // released outside the lock: it may close a hive
    std::lock_guard lock(table.mutex);
    const auto found = table.keys.find(Token(handle));
    if (found == table.keys.end()) {
        return false;
    }
    closing = std::move(found->second);
    table.keys.erase(found);
    return true;
}

}  // namespace platform::registry
