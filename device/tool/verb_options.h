// Reading a verb's "--NAME VALUE" options and flags out of its words.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "verbs.h"

namespace handheld {

inline std::vector<std::string> VerbWords(Args args) {
    return {args.begin(), args.end()};
}

// Takes "--NAME" out of the words; true when it was there.
inline bool TakeVerbFlag(std::vector<std::string>& words, std::string_view name) {
    for (auto it = words.begin(); it != words.end(); ++it) {
        if (*it == name) {
            words.erase(it);
            return true;
        }
    }
    return false;
}

// Takes "--NAME VALUE" or "--NAME=VALUE" out of the words. A flag without its value sets
// `*missing`. A value may be empty, and may itself start with "--" only in the "=" form.
inline std::optional<std::string> TakeVerbOption(std::vector<std::string>& words,
                                                 std::string_view name, bool* missing) {
    const std::string prefix = std::string(name) + "=";
    for (auto it = words.begin(); it != words.end(); ++it) {
        if (*it == name) {
            if (it + 1 == words.end()) {
                *missing = true;
                return std::nullopt;
            }
            std::string value = *(it + 1);
            words.erase(it, it + 2);
            return value;
        }
        if (it->starts_with(prefix)) {
            std::string value = it->substr(prefix.size());
            words.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace handheld
