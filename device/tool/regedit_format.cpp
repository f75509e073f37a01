/*
 * Converts between REGEDIT4 text and RegKeyBlock/RegValue entries. Parsing runs through Lines,
 * which trims line ends and joins hex lists continued with a trailing backslash. ParseRegFile then
 * checks the header, opens a block for each key line and hands the text after each value's '=' to
 * ParseData. Formatting works one line at a time. FormatValueLine writes a quoted string only when
 * PlainText shows the bytes come back unchanged, a dword only for exactly four bytes, and hex
 * otherwise, wrapping long lists in the same continuation form that Lines joins back.
 */
#include "regedit_format.h"

#include <cstdio>

#include "platform/host/registry.h"
#include "platform/host/strings.h"

namespace handheld::reg {
namespace {

// Hex lines are wrapped like this so that files stay readable in an editor.
constexpr std::size_t kLineWidth = 76;

// Escapes exactly the two characters that ParseQuoted unescapes, so a"b becomes "a\"b".
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// The text a REG_SZ holds when its bytes are exactly UTF-16 text plus one terminator and the
// text survives the trip through UTF-8; nullopt for anything else.
std::optional<std::string> PlainText(const std::vector<BYTE>& data) {
    // A terminator alone needs two bytes, and UTF-16 needs whole pairs, so sizes 0, 1 and any odd
    // count fall back to hex.
    if (data.size() < 2 || data.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Reads bytes as little-endian pairs: 41 00 00 00 gives u"A" plus the terminator.
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    // Without a final zero unit the text has no terminator, and an import of a quoted string would
    // add one.
    if (text.back() != u'\0') {
        return std::nullopt;
    }
    text.pop_back();
    // An embedded zero, such as filler or several joined strings, would be lost once the text is
    // quoted, so such data stays hex.
    if (text.find(u'\0') != std::u16string::npos) {
        return std::nullopt;
    }
    // Line breaks would end the line in the file.
    if (text.find_first_of(u"\r\n") != std::u16string::npos) {
        return std::nullopt;
    }
    std::string utf8 = platform::Utf16ToUtf8(text);
    // Text that changes on the way through UTF-8 and back is refused, so import rebuilds the same
    // bytes.
    if (platform::Utf8ToUtf16(utf8) != text) {
        return std::nullopt;
    }
    return utf8;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "01,ff, 0a" -> bytes; empty text is no bytes.
std::optional<std::vector<BYTE>> ParseHexBytes(std::string_view text) {
    std::vector<BYTE> bytes;
    std::size_t i = 0;
    const auto skip_blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
    };
    skip_blanks();
    if (i == text.size()) {
        return bytes;
    }
    for (;;) {
        skip_blanks();
        int value = 0, digits = 0;
        // Reading up to a third digit lets a run like "abc" be rejected below instead of being
        // split into ab and c.
        while (i < text.size() && digits < 3 && HexDigit(text[i]) >= 0) {
            value = value * 16 + HexDigit(text[i++]);
            ++digits;
        }
        if (digits == 0 || digits > 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(value));
        skip_blanks();
        if (i == text.size()) {
            return bytes;
        }
        // Only a comma or the end may follow a byte. "01," fails on the next pass because no
        // digits follow the comma.
        if (text[i] != ',') {
            return std::nullopt;
        }
        ++i;
    }
}

// A quoted string at the start of `text`: its contents, and the rest after the closing quote.
std::optional<std::pair<std::string, std::string_view>> ParseQuoted(std::string_view text) {
    if (!text.starts_with('"')) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            if (i + 1 == text.size()) {
                return std::nullopt;
            }
            out += text[++i];
        } else if (text[i] == '"') {
            return std::pair{out, text.substr(i + 1)};
        } else {
            out += text[i];
        }
    }
    return std::nullopt;
}

// Reads the lines of a file, joining a hex list continued with a trailing '\' onto one line.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {
        // Drops these three leading bytes when present, so the header comparison sees the first
        // line itself.
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
        }
    }
    // The next logical line and the number of its first physical line.
    std::optional<std::pair<int, std::string>> Next() {
        if (text_.empty()) {
            return std::nullopt;
        }
        // The number is taken before reading, so an error on a joined line points at the line
        // where it began.
        const int first = number_ + 1;
        std::string joined;
        for (;;) {
            std::string_view line = Physical();
            if (!joined.empty()) {
                while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
                    line.remove_prefix(1);
                }
            }
            joined += line;
            // Only a hex list continues; a string value that ends in '\' would be cut there.
            const bool continues = joined.ends_with('\\') && IsHexList(joined) && !text_.empty();
            if (!continues) {
                return std::pair{first, joined};
            }
            // Removes the trailing backslash before the next physical line is appended.
            joined.pop_back();
        }
    }

  private:
    std::string_view Physical() {
        const std::size_t end = text_.find('\n');
        std::string_view line = text_.substr(0, end);
        // When there is no newline, the rest of the text is the last line and text_ becomes empty,
        // which ends Next.
        text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
        ++number_;
        // CRLF files give the same lines as LF files.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        return line;
    }
    // Matches both @=hex and "name"=hex forms; hex(n): also qualifies because it starts with =hex.
    static bool IsHexList(std::string_view line) {
        if (line.starts_with('@')) {
            return line.substr(1).starts_with("=hex");
        }
        const auto quoted = ParseQuoted(line);
        return quoted && quoted->second.starts_with("=hex");
    }

    std::string_view text_;
    int number_ = 0;
};

std::vector<BYTE> TextValue(std::string_view utf8) {
    const std::u16string text = platform::Utf8ToUtf16(utf8);
    std::vector<BYTE> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        // Writes the low byte first, as PlainText reads it, so "A" becomes 41 00 00 00.
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The part after '=': a string, dword:, hex:, hex(n): or '-'.
std::expected<RegValue, std::string> ParseData(std::string_view text) {
    RegValue value;
    // A lone '-' marks the value for deletion, and type and data keep their defaults.
    if (text == "-") {
        value.remove = true;
        return value;
    }
    if (text.starts_with('"')) {
        auto quoted = ParseQuoted(text);
        // Anything after the closing quote, even a comment, is rejected.
        if (!quoted || !quoted->second.empty()) {
            return std::unexpected("unterminated string or text after it");
        }
        value.type = REG_SZ;
        value.data = TextValue(quoted->first);
        return value;
    }
    if (text.starts_with("dword:")) {
        const std::string_view digits = text.substr(6);
        // At most eight digits fit a DWORD, so the accumulation below cannot overflow.
        if (digits.empty() || digits.size() > 8) {
            return std::unexpected("dword: needs 1 to 8 hex digits");
        }
        DWORD number = 0;
        for (char c : digits) {
            if (HexDigit(c) < 0) {
                return std::unexpected("dword: needs 1 to 8 hex digits");
            }
            number = number * 16 + static_cast<DWORD>(HexDigit(c));
        }
        value.type = REG_DWORD;
        // Stored little-endian: dword:00000102 becomes 02 01 00 00.
        value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                      static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        return value;
    }
    if (text.starts_with("hex:")) {
        value.type = REG_BINARY;
        text.remove_prefix(4);
    } else if (text.starts_with("hex(")) {
        const std::size_t close = text.find("):");
        // The type digits lie between index 4 and close. close == 4 means there are none, and
        // close above 12 means more than eight digits. For "hex(7):00", close is 5 and the type is
        // 7.
        if (close == std::string_view::npos || close == 4 || close > 12) {
            return std::unexpected("hex(TYPE): needs the type in hex");
        }
        DWORD type = 0;
        for (char c : text.substr(4, close - 4)) {
            if (HexDigit(c) < 0) {
                return std::unexpected("hex(TYPE): needs the type in hex");
            }
            type = type * 16 + static_cast<DWORD>(HexDigit(c));
        }
        value.type = type;
        text.remove_prefix(close + 2);
    } else {
        return std::unexpected("unknown data: expected \"text\", dword:, hex:, hex(TYPE): or -");
    }
    auto bytes = ParseHexBytes(text);
    if (!bytes) {
        return std::unexpected("bad hex bytes: expected a list like 01,ab,ff");
    }
    value.data = std::move(*bytes);
    return value;
}

}  // namespace

// Returns the key blocks in file order, or the first error with the line where it began.
std::expected<std::vector<RegKeyBlock>, ParseError> ParseRegFile(std::string_view text) {
    Lines lines(text);
    std::vector<RegKeyBlock> blocks;
    bool header = false;
    while (auto next = lines.Next()) {
        const auto& [number, line] = *next;
        std::string_view view = line;
        while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) {
            view.remove_suffix(1);
        }
        if (view.empty() || view.starts_with(';')) {
            continue;
        }
        if (!header) {
            // The first line that is neither blank nor a comment must be exactly the header;
            // comments may come before it.
            if (view != kRegFileHeader) {
                return std::unexpected(ParseError{number, "the file must start with REGEDIT4"});
            }
            header = true;
            continue;
        }
        if (view.starts_with('[')) {
            // A size of at least 3 requires something between the brackets. "[-]" passes here and
            // is caught below as an empty name.
            if (!view.ends_with(']') || view.size() < 3) {
                return std::unexpected(ParseError{number, "a key line is [KEY] or [-KEY]"});
            }
            RegKeyBlock block;
            block.line = number;
            std::string_view path = view.substr(1, view.size() - 2);
            if (path.starts_with('-')) {
                block.remove = true;
                path.remove_prefix(1);
            }
            if (path.empty()) {
                return std::unexpected(ParseError{number, "empty key name"});
            }
            block.path = path;
            blocks.push_back(std::move(block));
            continue;
        }
        // Values need an open key, and a [-KEY] block takes no values because the whole key is
        // deleted.
        if (blocks.empty() || blocks.back().remove) {
            return std::unexpected(ParseError{number, "a value line must follow a [KEY] line"});
        }
        std::string name;
        std::string_view rest;
        if (view.starts_with('@')) {
            rest = view.substr(1);
        } else {
            auto quoted = ParseQuoted(view);
            if (!quoted) {
                return std::unexpected(
                    ParseError{number, "a value line is \"NAME\"=DATA or @=DATA"});
            }
            name = std::move(quoted->first);
            rest = quoted->second;
            // The default value has only the spelling @, which is also the one FormatValueLine
            // writes.
            if (name.empty()) {
                return std::unexpected(ParseError{number, "the default value is written @"});
            }
        }
        if (!rest.starts_with('=')) {
            return std::unexpected(ParseError{number, "expected '=' after the value name"});
        }
        auto value = ParseData(rest.substr(1));
        if (!value) {
            return std::unexpected(ParseError{number, value.error()});
        }
        value->name = platform::Utf8ToUtf16(name);
        blocks.back().values.push_back(std::move(*value));
    }
    if (!header) {
        return std::unexpected(ParseError{1, "the file must start with REGEDIT4"});
    }
    return blocks;
}

std::string FormatKeyLine(std::string_view path) {
    return "[" + std::string(path) + "]";
}

std::string FormatValueLine(std::u16string_view name, DWORD type, const std::vector<BYTE>& data) {
    std::string line = name.empty() ? "@" : Quote(platform::Utf16ToUtf8(name));
    line += '=';
    if (type == REG_SZ) {
        // REG_SZ data that PlainText refuses falls through to hex with its type number.
        if (auto text = PlainText(data)) {
            return line + Quote(*text);
        }
    }
    // A REG_DWORD of any other length keeps its exact bytes as hex.
    if (type == REG_DWORD && data.size() == 4) {
        char digits[9];
        std::snprintf(
            digits, sizeof digits, "%08x",
            data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24));
        return line + "dword:" + digits;
    }
    if (type == REG_BINARY) {
        line += "hex:";
    } else {
        char prefix[16];
        // Every type except REG_BINARY carries its number, e.g. hex(7):, including REG_SZ and
        // REG_DWORD data that failed the checks above.
        std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(type));
        line += prefix;
    }
    // width is the length of the current physical line, starting with the name and prefix.
    std::size_t width = line.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        line += byte;
        width += 2;
        if (i + 1 < data.size()) {
            line += ',';
            ++width;
            // Breaks only after a comma, so the list stays valid once Lines joins it. The new line
            // starts with two spaces, hence width 2.
            if (width >= kLineWidth) {
                line += "\\\n  ";
                width = 2;
            }
        }
    }
    return line;
}

}  // namespace handheld::reg
