// `handheld reg`: the registry for people and scripts.
//
// KEY is HKLM\SOFTWARE\... (or HKEY_LOCAL_MACHINE\..., HKCU, HKCR, HKU); VALUE "@" or "" is the
// key's default value. TYPE is REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ or
// REG_NONE: text types take UTF-8 text (stored as UTF-16 with its terminator), REG_DWORD a
// decimal or 0x number, the others hex bytes ("01 02 ff" or "01,02,ff"). --bytes N stores
// exactly N bytes, cutting the data or filling it with zeros, as the suite's writers do.
// `reg check` reads the whole file through: "ok" and exit 0, or what is wrong and exit 1.
#include "reg_verb.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "reg_path.h"
#include "reg_tree.h"
#include "regedit_format.h"
#include "verb_parser.h"

namespace handheld {
namespace {

using reg::KeyPath;
using reg::ValueEntry;

// This caps `--bytes` at 1 MiB (1 << 20 = 1048576 bytes). ParseNumber rejects any larger count, so
// `--bytes 1048577` ends in the usage message.
constexpr std::size_t kMaxSetBytes = 1 << 20;

// Prints to stderr, and the line carries the tool-wide `--root DIR` option ahead of the verb's own
// words. The usage code it returns sets bad words apart from registry failures, which return
// kExitFailed.
int Usage(std::string_view line) {
    std::cerr << "usage: handheld [--root DIR] " << line << "\n";
    return kExitUsage;
}

// Every registry failure goes to stderr under the `handheld reg:` prefix and returns kExitFailed.
int Failed(const std::string& message) {
    std::cerr << "handheld reg: " << message << "\n";
    return kExitFailed;
}

// Turns the status codes of the Reg* calls into short words for messages. Any code not listed is
// printed as its decimal number.
std::string ErrorText(LONG rc) {
    switch (rc) {
        case ERROR_FILE_NOT_FOUND:
            return "not found";
        case ERROR_ACCESS_DENIED:
            return "access denied";
        case ERROR_KEY_DELETED:
            return "the key was deleted meanwhile";
        case ERROR_BADDB:
            return "the registry is damaged";
        case ERROR_TIMEOUT:
            return "the registry is busy";
        case ERROR_INVALID_PARAMETER:
            return "invalid name";
        default:
            return "error " + std::to_string(rc);
    }
}

// The registry must open before anything is read or written; its error names the file. Reading
// the whole file through is `reg check`'s job (and the daemon's at boot), not every verb's: on a
// large hive it would cost more than the read or write asked for.
std::optional<int> OpenRegistry() {
    // It returns nullopt when the hive opens. That lets each subcommand write `if (auto failed =
    // OpenRegistry()) return *failed;` and go on only on success.
    if (auto opened = platform::registry::OpenHive(); !opened) {
        return Failed(opened.error());
    }
    return std::nullopt;
}

// Returns nullopt when the text is not a key path that reg::ParseKeyPath accepts. Every subcommand
// treats that as a usage error, and Import treats it as a bad key.
std::optional<KeyPath> Key(std::string_view text) {
    return reg::ParseKeyPath(text);
}

// `@` maps to the empty name, which is the key's default value. An empty word also converts to the
// empty name, so both select the default.
std::u16string ValueName(std::string_view text) {
    return text == "@" ? std::u16string() : platform::Utf8ToUtf16(text);
}

// This is the reverse of ValueName, for messages and dumps. The empty name shows as `@`, and any
// other name is put in quotes without escaping.
std::string ShowName(std::u16string_view name) {
    if (name.empty()) {
        return "@";
    }
    return "\"" + platform::Utf16ToUtf8(name) + "\"";
}

// The six known types print by name. Any other type prints as `REG_0x` and its hex number, so type
// 11 shows as `REG_0xb`.
std::string TypeName(DWORD type) {
    switch (type) {
        case REG_NONE:
            return "REG_NONE";
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        default: {
            char text[32];
            std::snprintf(text, sizeof text, "REG_0x%x", static_cast<unsigned>(type));
            return text;
        }
    }
}

// Folds ASCII letters to upper case and adds a missing `REG_` prefix, so `dword` becomes
// `REG_DWORD`. The result is matched only against the six listed names, so a `REG_0x..` form
// printed by TypeName is never accepted back.
std::optional<DWORD> ParseType(std::string_view text) {
    std::string upper;
    for (char c : text) {
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (!upper.starts_with("REG_")) {
        upper = "REG_" + upper;
    }
    for (DWORD type : {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ}) {
        if (TypeName(type) == upper) {
            return type;
        }
    }
    return std::nullopt;
}

// Text up to the first NUL of a UTF-16 value (an odd last byte belongs to no character).
std::string TextOf(const std::vector<BYTE>& data) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        // Pairs of bytes are read little-endian, so `41 00` is `A`. The loop condition `i + 1 <
        // size` skips an odd last byte.
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\0') {
            break;
        }
        text.push_back(c);
    }
    return platform::Utf16ToUtf8(text);
}

// Writes lower-case two-digit hex with single spaces between bytes, so {0x01, 0xff} gives `01 ff`.
// Empty data gives an empty string.
std::string HexOf(const std::vector<BYTE>& data) {
    std::string out;
    for (BYTE b : data) {
        char byte[4];
        std::snprintf(byte, sizeof byte, out.empty() ? "%02x" : " %02x", b);
        out += byte;
    }
    return out;
}

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Text types print up to their first NUL. A REG_DWORD prints as decimal only when it holds exactly
// 4 bytes: `2a 00 00 00` gives `42`. Every other case prints as hex, including a REG_DWORD of
// another length and REG_MULTI_SZ.
std::string DataOf(const ValueEntry& value) {
    if (IsText(value.type)) {
        return TextOf(value.data);
    }
    if (value.type == REG_DWORD && value.data.size() == 4) {
        // The top byte is widened to DWORD before its shift by 24. Otherwise it is promoted to
        // int, and a byte of 0x80 or more would shift into the sign bit.
        const DWORD number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                             (static_cast<DWORD>(value.data[3]) << 24);
        return std::to_string(number);
    }
    return HexOf(value.data);
}

// Backslashes and quotes get a backslash, and CR and LF become `\r` and `\n`. This keeps each
// dumped text value on one line and in quotes.
std::string Escaped(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Space, comma and colon all separate tokens. Each token must hold an even number of hex digits
// and is split into byte pairs, so `0102,ff` gives 01 02 ff while `123` is rejected. An empty
// token between two separators adds nothing, and empty text yields no bytes.
std::optional<std::vector<BYTE>> ParseHex(std::string_view text) {
    std::vector<BYTE> bytes;
    std::string token;
    const auto flush = [&]() -> bool {
        if (token.size() % 2 != 0) {
            return false;
        }
        for (std::size_t i = 0; i < token.size(); i += 2) {
            // The substring always holds two hex digits at this point, so stoul cannot fail here.
            bytes.push_back(static_cast<BYTE>(std::stoul(token.substr(i, 2), nullptr, 16)));
        }
        token.clear();
        return true;
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':') {
            if (!flush()) {
                return std::nullopt;
            }
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            token += c;
        } else {
            return std::nullopt;
        }
    }
    if (!flush()) {
        return std::nullopt;
    }
    return bytes;
}

// Accepts decimal, or hex after `0x` or `0X`, with 1 to 16 digits. A bare `0x` is rejected.
// Letters are digits only in hex, where `| 0x20` lowers them, so `F` counts as 15. The value is
// checked against `max` after every digit: with the DWORD bound, `4294967296` fails on its last
// digit.
std::optional<std::uint64_t> ParseNumber(std::string_view text, std::uint64_t max) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 16) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                              ? (c | 0x20) - 'a' + 10
                              : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + static_cast<std::uint64_t>(digit);
        if (value > max) {
            return std::nullopt;
        }
    }
    return value;
}

// Text types become UTF-16LE with a two-byte terminator, so `hi` is 68 00 69 00 00 00 (6 bytes). A
// REG_DWORD becomes 4 bytes, low byte first, so 0x12345678 is stored as 78 56 34 12. Every other
// type, REG_MULTI_SZ included, is read as hex bytes.
std::optional<std::vector<BYTE>> EncodeData(DWORD type, std::string_view text) {
    if (IsText(type)) {
        std::vector<BYTE> bytes;
        for (char16_t c : platform::Utf8ToUtf16(text)) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }
    if (type == REG_DWORD) {
        const auto number = ParseNumber(text, 0xFFFFFFFFu);
        if (!number) {
            return std::nullopt;
        }
        const auto n = static_cast<DWORD>(*number);
        return std::vector<BYTE>{static_cast<BYTE>(n), static_cast<BYTE>(n >> 8),
                                 static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 24)};
    }
    return ParseHex(text);
}

// --- the subcommands ---------------------------------------------------------------------

int Get(Args args) {
    constexpr std::string_view kUsage = "reg get KEY VALUE";
    if (args.size() != 2) {
        return Usage(kUsage);
    }
    const auto path = Key(args[0]);
    if (!path) {
        return Usage(kUsage);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(path->root, path->sub_key.c_str(), 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        return Failed("no such key " + args[0] + " (" + ErrorText(rc) + ")");
    }
    const std::u16string name = ValueName(args[1]);
    ValueEntry value{name, 0, {}};
    DWORD size = 0;
    // The first query passes no buffer, which only learns the type and size.
    rc = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    // Each pass resizes the buffer to the size last reported and queries again. ERROR_MORE_DATA
    // means the value grew between the calls, so the loop retries with the new size. On success
    // the buffer is trimmed to the bytes actually written.
    while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
        value.data.resize(size);
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
        if (rc == ERROR_SUCCESS) {
            value.data.resize(size);
            break;
        }
    }
    // The key is closed before the result is checked, so a failed query also closes it.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return Failed("no value " + ShowName(name) + " in " + args[0] + " (" + ErrorText(rc) + ")");
    }
    std::cout << DataOf(value) << "\n";
    return kExitOk;
}

int Set(Args all) {
    constexpr std::string_view kUsage = "reg set KEY VALUE TYPE DATA [--bytes N]";
    std::vector<std::string> args;
    std::optional<std::uint64_t> bytes;
    // `--bytes N` or `--bytes=N` may stand anywhere among the words, and the other words stay
    // positional. A `--bytes` with no word after it gives an empty count, which ParseNumber
    // rejects.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--bytes" || all[i].starts_with("--bytes=")) {
            const std::string count =
                all[i] == "--bytes" ? (i + 1 < all.size() ? all[++i] : "") : all[i].substr(8);
            bytes = ParseNumber(count, kMaxSetBytes);
            if (!bytes) {
                return Usage(kUsage);
            }
        } else {
            args.push_back(all[i]);
        }
    }
    if (args.size() != 4) {
        return Usage(kUsage);
    }
    const auto path = Key(args[0]);
    const auto type = ParseType(args[2]);
    if (!path || !type) {
        return Usage(kUsage);
    }
    // The data is encoded, and checked, before the registry is opened. A bad type or bad data
    // therefore fails with a usage error and writes nothing.
    auto data = EncodeData(*type, args[3]);
    if (!data) {
        std::cerr << "handheld reg: bad data for " << TypeName(*type) << ": " << args[3] << "\n";
        return Usage(kUsage);
    }
    if (bytes) {
        // Cuts the data or pads it with zeros. For example, REG_SZ `hi` with `--bytes 4` stores 68
        // 00 69 00, dropping the terminator.
        data->resize(*bytes, 0);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    HKEY key = nullptr;
    // The key is created when it is missing, so a set can make a new key and its value in one
    // call.
    LONG rc = RegCreateKeyExW(path->root, path->sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        return Failed("cannot create " + args[0] + " (" + ErrorText(rc) + ")");
    }
    const std::u16string name = ValueName(args[1]);
    rc =
        RegSetValueExW(key, name.c_str(), 0, *type, data->data(), static_cast<DWORD>(data->size()));
    if (rc == ERROR_SUCCESS) {
        // The flush runs only after a successful write, and it is part of the result: a failed
        // flush reports the value as not written.
        rc = RegFlushKey(key);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return Failed("cannot write " + ShowName(name) + " in " + args[0] + " (" + ErrorText(rc) +
                      ")");
    }
    return kExitOk;
}

int Delete(Args args) {
    constexpr std::string_view kUsage = "reg delete KEY [VALUE]";
    if (args.size() != 1 && args.size() != 2) {
        return Usage(kUsage);
    }
    const auto path = Key(args[0]);
    if (!path) {
        return Usage(kUsage);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    if (args.size() == 1) {
        // A path with no sub-key names a root, which is refused before any delete is tried.
        if (path->sub_key.empty()) {
            return Failed("the root key " + args[0] + " cannot be deleted");
        }
        const LONG rc = RegDeleteKeyW(path->root, path->sub_key.c_str());
        if (rc != ERROR_SUCCESS) {
            return Failed("cannot delete " + args[0] + " (" + ErrorText(rc) + ")");
        }
        return kExitOk;
    }
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(path->root, path->sub_key.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) {
        return Failed("no such key " + args[0] + " (" + ErrorText(rc) + ")");
    }
    const std::u16string name = ValueName(args[1]);
    rc = RegDeleteValueW(key, name.c_str());
    if (rc == ERROR_SUCCESS) {
        rc = RegFlushKey(key);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        return Failed("cannot delete " + ShowName(name) + " in " + args[0] + " (" + ErrorText(rc) +
                      ")");
    }
    return kExitOk;
}

// The keys a command covers: the one named, or every root.
std::vector<KeyPath> Scope(Args args, std::size_t index) {
    // The word at `index` is dereferenced unchecked. Every caller must already have checked that
    // it parses, as Dump and Export do. With no word given, the four roots are covered.
    if (args.size() > index) {
        return {*Key(args[index])};
    }
    return {KeyPath{HKEY_LOCAL_MACHINE, u""}, KeyPath{HKEY_CURRENT_USER, u""},
            KeyPath{HKEY_CLASSES_ROOT, u""}, KeyPath{HKEY_USERS, u""}};
}

int Dump(Args args) {
    constexpr std::string_view kUsage = "reg dump [KEY]";
    if (args.size() > 1 || (args.size() == 1 && !Key(args[0]))) {
        return Usage(kUsage);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    // The roots are walked in turn. The first one that fails to read stops the dump, and whatever
    // the earlier roots printed stays printed.
    for (const KeyPath& top : Scope(args, 0)) {
        const LONG rc = reg::WalkTree(top, [](const KeyPath& path, const auto& values) {
            std::cout << reg::ShortName(path) << "\n";
            for (const ValueEntry& value : values) {
                const std::string data = DataOf(value);
                // Each value is one indented line: its name, type, byte count (which includes a
                // text value's terminator), and data. Text data is quoted and escaped so that it
                // stays on the line.
                std::cout << "    " << ShowName(value.name) << " " << TypeName(value.type) << " "
                          << value.data.size() << " " << (IsText(value.type) ? Escaped(data) : data)
                          << "\n";
            }
        });
        if (rc != ERROR_SUCCESS) {
            return Failed("cannot read " + reg::ShortName(top) + " (" + ErrorText(rc) + ")");
        }
    }
    return kExitOk;
}

int Export(Args args) {
    constexpr std::string_view kUsage = "reg export FILE [KEY]";
    if (args.empty() || args.size() > 2 || (args.size() == 2 && !Key(args[1]))) {
        return Usage(kUsage);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    std::ostringstream out;
    out << reg::kRegFileHeader << "\n";
    std::string problem;
    for (const KeyPath& top : Scope(args, 1)) {
        // This is true only when all roots are exported. A root that holds no values is then left
        // out entirely.
        const bool whole_root = args.size() < 2;
        const LONG rc = reg::WalkTree(top, [&](const KeyPath& path, const auto& values) {
            // A root is written only for its values; every other key also for itself, so that
            // empty keys come back on import.
            if (whole_root && path.sub_key.empty() && values.empty()) {
                return;
            }
            out << "\n" << reg::FormatKeyLine(reg::LongName(path)) << "\n";
            for (const ValueEntry& value : values) {
                // A CR or LF in a value name would break the line-based file. The problem is
                // recorded, and the walk still goes on, with a later problem replacing an earlier
                // one. The export is then refused, so no file or output is written.
                if (value.name.find_first_of(u"\r\n") != std::u16string::npos) {
                    problem = "the value name " + Escaped(platform::Utf16ToUtf8(value.name)) +
                              " in " + reg::ShortName(path) + " has a line break";
                }
                out << reg::FormatValueLine(value.name, value.type, value.data) << "\n";
            }
        });
        if (rc != ERROR_SUCCESS) {
            return Failed("cannot read " + reg::ShortName(top) + " (" + ErrorText(rc) + ")");
        }
    }
    if (!problem.empty()) {
        return Failed("cannot export: " + problem);
    }
    // `-` sends the text to stdout.
    if (args[0] == "-") {
        std::cout << out.str();
        return kExitOk;
    }
    // The whole text is built in memory first, and the file is truncated only then. The stream
    // state is checked after close so that a failed write or flush is reported.
    std::ofstream file(args[0], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        return Failed("cannot write " + args[0]);
    }
    return kExitOk;
}

int Import(Args args) {
    constexpr std::string_view kUsage = "reg import FILE";
    if (args.size() != 1) {
        return Usage(kUsage);
    }
    std::string text;
    if (args[0] == "-") {
        // `-` reads the whole of stdin.
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
    } else {
        std::ifstream file(args[0], std::ios::binary);
        if (!file) {
            return Failed("cannot read " + args[0]);
        }
        text.assign(std::istreambuf_iterator<char>(file), {});
    }
    // Everything is checked before the first write, so a bad file changes nothing.
    auto blocks = reg::ParseRegFile(text);
    if (!blocks) {
        return Failed(args[0] + ":" + std::to_string(blocks.error().line) + ": " +
                      blocks.error().message);
    }
    // Every key path is parsed before the registry is opened. A block that removes a root key is
    // refused as a bad key, and its line number is reported.
    std::vector<KeyPath> paths;
    for (const reg::RegKeyBlock& block : *blocks) {
        const auto path = Key(block.path);
        if (!path || (block.remove && path->sub_key.empty())) {
            return Failed(args[0] + ":" + std::to_string(block.line) + ": bad key " + block.path);
        }
        paths.push_back(*path);
    }
    if (auto failed = OpenRegistry()) {
        return *failed;
    }
    for (std::size_t i = 0; i < blocks->size(); ++i) {
        const reg::RegKeyBlock& block = (*blocks)[i];
        const KeyPath& path = paths[i];
        if (block.remove) {
            const LONG rc = RegDeleteKeyW(path.root, path.sub_key.c_str());
            // A key that is already gone counts as removed, so the same file can be imported more
            // than once.
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
                return Failed("cannot delete " + block.path + " (" + ErrorText(rc) + ")");
            }
            continue;
        }
        HKEY key = nullptr;
        LONG rc = RegCreateKeyExW(path.root, path.sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        if (rc != ERROR_SUCCESS) {
            return Failed("cannot create " + block.path + " (" + ErrorText(rc) + ")");
        }
        for (const reg::RegValue& value : block.values) {
            if (value.remove) {
                rc = RegDeleteValueW(key, value.name.c_str());
                // The same goes for a value to be removed that does not exist.
                rc = rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
            } else {
                rc = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                                    static_cast<DWORD>(value.data.size()));
            }
            if (rc == ERROR_SUCCESS) {
                rc = RegFlushKey(key);
            }
            if (rc != ERROR_SUCCESS) {
                // The key is closed before returning on a failed write. Values written earlier in
                // this block, and earlier blocks, stay written.
                RegCloseKey(key);
                return Failed("cannot write " + ShowName(value.name) + " in " + block.path + " (" +
                              ErrorText(rc) + ")");
            }
        }
        RegCloseKey(key);
    }
    return kExitOk;
}

int Check(Args args) {
    constexpr std::string_view kUsage = "reg check";
    if (!args.empty()) {
        return Usage(kUsage);
    }
    // This does not go through OpenRegistry: CheckHive reads the whole file itself.
    if (auto checked = platform::registry::CheckHive(); !checked) {
        return Failed(checked.error());
    }
    std::cout << "ok\n";
    return kExitOk;
}

}  // namespace

int RunReg(Args args) {
    struct Sub {
        std::string_view name;
        int (*run)(Args);
        std::string_view summary;
    };
    // One table drives both the subcommands given to CLI11 and the dispatch below. Adding a row
    // adds a subcommand.
    static constexpr Sub kSubs[] = {
        {"get", Get, "print a value's data"},
        {"set", Set, "write a value (TYPE REG_SZ, REG_DWORD, ...; --bytes N: exactly N bytes)"},
        {"delete", Delete, "delete a key with everything under it, or one value"},
        {"dump", Dump, "list keys and values (all, or under KEY)"},
        {"export", Export, "write REGEDIT4 text to FILE (- for stdout)"},
        {"import", Import, "read REGEDIT4 text from FILE (- for stdin)"},
        {"check", Check, "check the whole registry file for damage"}};
    // CLI11 picks the subcommand and answers --help; each subcommand reads its own words.
    auto app = VerbApp("reg", kRegUsage, "Read, change, export and import the device's registry");
    app->require_subcommand(1);
    for (const Sub& sub : kSubs) {
        // As a prefix command, each subcommand leaves every word after its name unparsed in
        // remaining(). Each runner then reads those words itself.
        app->add_subcommand(std::string(sub.name), std::string(sub.summary))->prefix_command();
    }
    // When ParseVerb gives back a value, the verb ends with that code.
    if (auto done = ParseVerb(*app, args)) {
        return *done;
    }
    for (const Sub& sub : kSubs) {
        const CLI::App* chosen = app->get_subcommand(std::string(sub.name));
        if (chosen->parsed()) {
            const std::vector<std::string> words = chosen->remaining();
            return sub.run(words);
        }
    }
    // This is reached only if CLI11 accepted the words yet none of the subcommands reports itself
    // parsed.
    return Usage(kRegUsage);
}

}  // namespace handheld
