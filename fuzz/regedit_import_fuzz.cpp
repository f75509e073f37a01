// The REGEDIT4 parser behind `handheld reg import`: any input either parses or is rejected with
// a line number, and whatever parses survives being written out and read back unchanged.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "regedit_format.h"

namespace {

using handheld::reg::ParseRegFile;
using handheld::reg::RegKeyBlock;

// Rebuilds REGEDIT4 text from parsed blocks: the header line, then for each block its key line
// (with a leading "-" for a key to remove) and its value lines, so that the text can be parsed
// again and compared with Same.
std::string Format(const std::vector<RegKeyBlock>& blocks) {
    std::string text(handheld::reg::kRegFileHeader);
    text += "\n";
    for (const RegKeyBlock& block : blocks) {
        text += handheld::reg::FormatKeyLine((block.remove ? "-" : "") + block.path) + "\n";
        for (const auto& value : block.values) {
            if (value.remove) {
                // The parser already produced the name; write it back the way it reads.
                text += handheld::reg::FormatValueLine(value.name, 0, {});
                // A removed value has no type or data to write, so the formatted line is cut just
                // after its last '=' and "-" is put in place of the data; this line gets its line
                // end here, while the other branch appends it itself.
                text.erase(text.rfind('=') + 1);
                text += "-\n";
            } else {
                text += handheld::reg::FormatValueLine(value.name, value.type, value.data) + "\n";
            }
        }
    }
    return text;
}

// Compares blocks and their values in order; for a removed value only the name and the removal
// flag count, because Format writes no type or data for it.
bool Same(const std::vector<RegKeyBlock>& a, const std::vector<RegKeyBlock>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].path != b[i].path || a[i].remove != b[i].remove ||
            a[i].values.size() != b[i].values.size()) {
            return false;
        }
        for (std::size_t j = 0; j < a[i].values.size(); ++j) {
            const auto& x = a[i].values[j];
            const auto& y = b[i].values[j];
            if (x.name != y.name || x.remove != y.remove ||
                (!x.remove && (x.type != y.type || x.data != y.data))) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseRegFile(text);
    if (!parsed) {
        // A rejection must point at a line counted from 1 and carry a non-empty message; otherwise
        // the input aborts.
        if (parsed.error().line < 1 || parsed.error().message.empty()) {
            std::fprintf(stderr, "rejected without a line or a message\n");
            std::abort();
        }
        return 0;
    }
    // Whatever parsed must parse again from its written form into the same blocks, or the written
    // text is printed and the run aborts.
    const std::string written = Format(*parsed);
    const auto again = ParseRegFile(written);
    if (!again || !Same(*parsed, *again)) {
        std::fprintf(stderr, "does not survive a round trip:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
