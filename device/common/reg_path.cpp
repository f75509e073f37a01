/*
 * Converts between registry key paths written as text, such as "HKLM\Software\…", and a root
 * handle plus a UTF-16 sub-key, for the four roots in kRoots. The root name matches in its short
 * or long form, without regard to case. Paths are written back in either form.
 */
#include "reg_path.h"

#include <array>

#include "platform/host/strings.h"

namespace handheld::reg {
namespace {

struct Root {
    HKEY key;
    std::string_view short_name;
    std::string_view long_name;
};
const std::array<Root, 4> kRoots = {{
    {HKEY_LOCAL_MACHINE, "HKLM", "HKEY_LOCAL_MACHINE"},
    {HKEY_CURRENT_USER, "HKCU", "HKEY_CURRENT_USER"},
    {HKEY_CLASSES_ROOT, "HKCR", "HKEY_CLASSES_ROOT"},
    {HKEY_USERS, "HKU", "HKEY_USERS"},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return platform::EqualsIgnoreCase(platform::Utf8ToUtf16(a), platform::Utf8ToUtf16(b));
}

std::string Join(std::string_view root, const std::u16string& sub_key) {
    std::string text(root);
    // An empty sub-key yields just the root name, with no trailing backslash.
    if (!sub_key.empty()) {
        text += '\\';
        text += platform::Utf16ToUtf8(sub_key);
    }
    return text;
}

const Root& Find(HKEY key) {
    for (const Root& root : kRoots) {
        if (root.key == key) {
            return root;
        }
    }
    // A handle not in the table is written as HKEY_LOCAL_MACHINE or HKLM.
    return kRoots[0];
}

}  // namespace

std::optional<KeyPath> ParseKeyPath(std::string_view text) {
    // With no backslash, cut is npos, so the whole text is the root name and the sub-key is empty.
    // For example, "HKCU" gives HKEY_CURRENT_USER with an empty sub-key.
    const std::size_t cut = text.find('\\');
    const std::string_view root_name = text.substr(0, cut);
    std::string_view rest = cut == std::string_view::npos ? "" : text.substr(cut + 1);
    // Only one trailing backslash is dropped, so "HKLM\A\" equals "HKLM\A". "HKLM\A\\" keeps one
    // backslash and is rejected below.
    if (rest.ends_with('\\')) {
        rest.remove_suffix(1);
    }
    // Empty names in between would only fail later, half-way through an import.
    if (rest.starts_with('\\') || rest.ends_with('\\') ||
        rest.find("\\\\") != std::string_view::npos) {
        return std::nullopt;
    }
    for (const Root& root : kRoots) {
        if (SameIgnoringCase(root_name, root.short_name) ||
            SameIgnoringCase(root_name, root.long_name)) {
            return KeyPath{root.key, platform::Utf8ToUtf16(rest)};
        }
    }
    return std::nullopt;
}

std::string LongName(const KeyPath& path) {
    return Join(Find(path.root).long_name, path.sub_key);
}

std::string ShortName(const KeyPath& path) {
    return Join(Find(path.root).short_name, path.sub_key);
}

}  // namespace handheld::reg
