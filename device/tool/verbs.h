// The handheld tool's verbs: each takes the words after its name and returns the exit code.
//
// Exit codes follow one rule for every verb: 0 done, 1 the thing asked for is missing or failed
// (with a message on stderr), 2 bad arguments (with a usage line on stderr).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace handheld {

using Args = std::span<const std::string>;

struct Verb {
    std::string_view name;
    std::string_view usage;    // "reg get KEY VALUE | ..." shown by help and on bad arguments
    std::string_view summary;  // one line for help
    int (*run)(Args args);
};

// Every verb the tool knows, in the order help lists them.
std::span<const Verb> AllVerbs();

// Parses global options and dispatches; what main() calls.
int RunTool(Args args);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

}  // namespace handheld
