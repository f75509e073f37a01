// A verb's command line, read by CLI11: each verb describes its words and options on a CLI::App,
// and ParseVerb applies the rules every verb shares: `--help` prints the verb's help on stdout
// (exit 0), bad arguments print the reason and the verb's usage on stderr (exit 2).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "verbs.h"

namespace handheld {

// An app for verb `name`, its summary and usage line shown by --help.
std::unique_ptr<CLI::App> VerbApp(std::string_view name, std::string_view usage,
                                  std::string_view summary);

// Reads `args` into `app`'s variables; nullopt when the verb goes on, else its exit code
// (kExitOk after --help, kExitUsage after a bad argument, both already reported).
std::optional<int> ParseVerb(CLI::App& app, Args args);

// The usage line of a verb on stderr; returns kExitUsage. For what CLI11 cannot check itself
// (a key path, a data text of a registry type).
int UsageError(std::string_view usage, std::string_view why = {});

// A decimal whole number, as the tool's numbers are written (no hex, no octal, nothing after it).
extern const CLI::Validator kWholeNumber;
// The same, not below 0.
extern const CLI::Validator kCount;

}  // namespace handheld
