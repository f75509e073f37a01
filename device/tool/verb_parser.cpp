/*
 * Holds the CLI11 plumbing every verb shares. A verb creates its app with VerbApp, so --help shows
 * its usage as the footer. It binds options, optionally with kWholeNumber or kCount, and calls
 * ParseVerb, which turns CLI11's exceptions into printed text and an exit code. UsageError covers
 * the checks a verb makes after parsing, in the same format.
 */
#include "verb_parser.h"

#include <iostream>
#include <vector>

#include "whole_number.h"

namespace handheld {

const CLI::Validator kWholeNumber(
    [](std::string& text) -> std::string {
        return ParseWhole<long long>(text) ? std::string() : "not a whole number: " + text;
    },
    "NUMBER");

const CLI::Validator kCount(
    [](std::string& text) -> std::string {
        const auto count = ParseWhole<long long>(text);
        // "0" passes and "-3" fails. Values that ParseWhole rejects, such as hex, fail too.
        return count && *count >= 0 ? std::string() : "not a count: " + text;
    },
    "COUNT");

std::unique_ptr<CLI::App> VerbApp(std::string_view name, std::string_view usage,
                                  std::string_view summary) {
    auto app = std::make_unique<CLI::App>(std::string(summary), "handheld " + std::string(name));
    app->footer("usage: handheld [--root DIR] " + std::string(usage));
    return app;
}

int UsageError(std::string_view usage, std::string_view why) {
    if (!why.empty()) {
        // The verb is the usage's first word.
        std::cerr << "handheld " << usage.substr(0, usage.find(' ')) << ": " << why << "\n";
    }
    std::cerr << "usage: handheld [--root DIR] " << usage << "\n";
    return kExitUsage;
}

std::optional<int> ParseVerb(CLI::App& app, Args args) {
    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::ParseError& error) {
        // Named and explained as the sub-verb that was reached ("handheld reg set"), else the verb.
        std::string name = app.get_name();
        std::string footer = app.get_footer();
        // Follows the chain of parsed sub-verbs from the top. get_subcommands() lists the ones
        // that were parsed, and the deepest non-empty footer wins.
        for (const CLI::App* reached = &app; !reached->get_subcommands().empty();) {
            reached = reached->get_subcommands().front();
            name += " " + reached->get_name();
            if (!reached->get_footer().empty()) {
                footer = reached->get_footer();
            }
        }
        std::cerr << name << ": " << error.what() << "\n" << footer << "\n";
        return kExitUsage;
    }
    return std::nullopt;
}

}  // namespace handheld
