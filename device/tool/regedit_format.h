// The REGEDIT4 text format of `handheld reg export` and `reg import`.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Pelmora\Tarvel\General]
//   "LockState"="no"
//   "Uninstall"=dword:00000000
//   "MatchID"=hex(1):41,00,...        any bytes of any type, continued over lines with '\'
//   @="sms_qz.dll"                    the default value
//   "Old"=-                           deletes the value
//   [-HKEY_LOCAL_MACHINE\SOFTWARE\X]  deletes the key and everything below it
//
// Files are UTF-8. Strings escape '\' and '"' with a backslash and stand for the text with its
// terminator; any other value (odd byte counts, zero filler, no terminator) is written as hex so
// that an export and an import give back the same bytes. Lines starting with ';' are comments.
// This part only translates between text and entries; it never touches the registry.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace handheld::reg {

struct RegValue {
    std::u16string name;  // empty: the default value
    bool remove = false;  // "name"=-
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegKeyBlock {
    std::string path;     // as written between the brackets, e.g. HKEY_LOCAL_MACHINE\SOFTWARE
    bool remove = false;  // [-path]
    int line = 0;         // where it stands in the file
    std::vector<RegValue> values;
};

struct ParseError {
    int line;  // 1-based
    std::string message;
};

std::expected<std::vector<RegKeyBlock>, ParseError> ParseRegFile(std::string_view text);

// The file's first line, and the lines of one key and one value.
inline constexpr std::string_view kRegFileHeader = "REGEDIT4";
std::string FormatKeyLine(std::string_view path);
std::string FormatValueLine(std::u16string_view name, DWORD type, const std::vector<BYTE>& data);

}  // namespace handheld::reg
