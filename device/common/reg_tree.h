// Reading keys through the registry calls: a key's values, its subkeys, and a whole subtree.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "reg_path.h"

namespace handheld::reg {

struct ValueEntry {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

// The values of an open key, in the order the registry lists them.
LONG ReadValues(HKEY key, std::vector<ValueEntry>& values);
// The names of an open key's subkeys.
LONG ReadSubkeys(HKEY key, std::vector<std::u16string>& names);

// Calls `visit` for the key at `path` and then for every key below it, parents first, with the
// names spelled as stored whatever the case `path` was typed in.
// ERROR_FILE_NOT_FOUND when the key is missing.
using KeyVisitor = std::function<void(const KeyPath& path, const std::vector<ValueEntry>& values)>;
LONG WalkTree(const KeyPath& path, const KeyVisitor& visit);

// A subtree as WalkTree read it, parents first, to be written back as it was.
struct SavedKey {
    KeyPath path;
    std::vector<ValueEntry> values;
};
LONG SaveTree(const KeyPath& path, std::vector<SavedKey>& keys);
// Creates each saved key and writes its values, each key flushed.
LONG RestoreTree(const std::vector<SavedKey>& keys);

}  // namespace handheld::reg
