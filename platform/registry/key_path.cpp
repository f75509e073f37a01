/*
 * Turns key paths as callers write them into their components and into the folded full paths the
 * hive indexes keys by. The components are views into the caller's string, so they live only as
 * long as that string does.
 */
#include "key_path.h"

#include "platform/host/strings.h"

namespace platform::registry {

std::optional<std::vector<std::u16string_view>> SplitKeyPath(std::u16string_view path) {
    if (path.starts_with(u'\\')) {
        path.remove_prefix(1);
    }
    if (path.ends_with(u'\\')) {
        path.remove_suffix(1);
    }
    std::vector<std::u16string_view> parts;
    if (path.empty()) {
        return parts;
    }
    for (;;) {
        const std::size_t cut = path.find(u'\\');
        const std::u16string_view part = path.substr(0, cut);
        // Two backslashes in a row leave an empty part here and make the whole path invalid. The
        // one trailing backslash was already removed, so "A\" gives just ["A"].
        if (part.empty() || part.size() > kMaxKeyNameLength) {
            return std::nullopt;
        }
        parts.push_back(part);
        if (cut == std::u16string_view::npos) {
            return parts;
        }
        path.remove_prefix(cut + 1);
    }
}

std::u16string FoldName(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded) {
        c = FoldCase(c);
    }
    return folded;
}

std::u16string ChildPath(std::u16string_view parent, std::u16string_view component) {
    std::u16string path;
    path.reserve(parent.size() + 1 + component.size());
    path.append(parent);
    path.push_back(u'\\');
    for (char16_t c : component) {
        path.push_back(FoldCase(c));
    }
    return path;
}

}  // namespace platform::registry
