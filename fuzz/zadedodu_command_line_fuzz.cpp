// Arbitrary command lines for Zadedodu's parser: every buffer stays terminated inside itself.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "event_command_line.h"

namespace {

// Aborts unless a zero unit lies within the array's own N units; the loop never reads past the
// array, so an unterminated field is caught without overrunning it.
template <int N>
void CheckTerminated(const WCHAR (&buffer)[N]) {
    for (WCHAR c : buffer) {
        if (c == 0)
            return;
    }
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input as UTF-16 units, with an odd last byte dropped, plus one extra zero unit so the
    // parser always gets a terminated line, even from empty input.
    std::vector<WCHAR> line(size / 2 + 1, 0);
    std::memcpy(line.data(), data, size / 2 * 2);
    EventCommandLine parsed;
    ParseEventCommandLine(line.data(), &parsed);
    CheckTerminated(parsed.commandLine);
    CheckTerminated(parsed.eventWord);
    CheckTerminated(parsed.deviceAction);
    CheckTerminated(parsed.devicePrefix);
    CheckTerminated(parsed.notificationName);
    return 0;
}
