/*
 * Turns logged window messages into readable names and compares a MessageLog's entries with a
 * table of expected messages. On a mismatch it prints a side-by-side table of expected and
 * received messages. MessageName maps known message codes to their macro spelling, and Describe
 * adds the wparam where it is shown. Matches first cuts the log down to the span between two
 * marks, then compares that span with the table, and on failure prints each row through Describe.
 */
#include "message_log.h"

#include <sstream>

namespace user_tests {

// Known codes come back as their macro spelling through the NAME macro, kMark gives "(mark)", and
// any other value gives its hex form, so 0x401 gives "0x401".
std::string MessageName(UINT message) {
    switch (message) {
#define NAME(m) \
    case m:     \
        return #m;
        NAME(WM_NULL)
        NAME(WM_CREATE)
        NAME(WM_DESTROY)
        NAME(WM_MOVE)
        NAME(WM_SIZE)
        NAME(WM_ACTIVATE)
        NAME(WM_SETFOCUS)
        NAME(WM_KILLFOCUS)
        NAME(WM_ENABLE)
        NAME(WM_SETTEXT)
        NAME(WM_GETTEXT)
        NAME(WM_PAINT)
        NAME(WM_CLOSE)
        NAME(WM_ERASEBKGND)
        NAME(WM_SHOWWINDOW)
        NAME(WM_SETFONT)
        NAME(WM_GETFONT)
        NAME(WM_WINDOWPOSCHANGING)
        NAME(WM_WINDOWPOSCHANGED)
        NAME(WM_GETDLGCODE)
        NAME(WM_KEYDOWN)
        NAME(WM_KEYUP)
        NAME(WM_CHAR)
        NAME(WM_INITDIALOG)
        NAME(WM_COMMAND)
        NAME(WM_TIMER)
        NAME(WM_CTLCOLOREDIT)
        NAME(WM_CTLCOLORLISTBOX)
        NAME(WM_CTLCOLORBTN)
        NAME(WM_CTLCOLORDLG)
        NAME(WM_CTLCOLORSTATIC)
        NAME(WM_LBUTTONDOWN)
        NAME(WM_LBUTTONUP)
        NAME(DM_GETDEFID)
#undef NAME
        case kMark:
            return "(mark)";
        default: {
            std::ostringstream out;
            out << "0x" << std::hex << message;
            return out.str();
        }
    }
}

namespace {

// Names the message and, when a wparam is given, appends it; for WM_COMMAND the wparam is split
// into low and high words, so wparam 0x00010002 gives "WM_COMMAND(2, 1)".
std::string Describe(UINT message, std::optional<WPARAM> wparam) {
    std::string s = MessageName(message);
    // The colour and erase-background messages carry a device context handle in wparam, which is
    // left out of the text so those rows show the name alone.
    if (wparam && message != WM_CTLCOLORDLG && message != WM_CTLCOLOREDIT &&
        message != WM_CTLCOLORSTATIC && message != WM_CTLCOLORBTN &&
        message != WM_CTLCOLORLISTBOX && message != WM_ERASEBKGND) {
        if (message == WM_COMMAND) {
            s += "(" + std::to_string(LOWORD(*wparam)) + ", " + std::to_string(HIWORD(*wparam)) +
                 ")";
        } else {
            s += "(" + std::to_string(*wparam) + ")";
        }
    }
    return s;
}

}  // namespace

::testing::AssertionResult MessageLog::Matches(const std::vector<Expected>& expected,
                                               int from_mark) const {
    // Collects the entries after `from_mark` marks, up to the next mark. With from_mark 1, the
    // entries before the first mark are skipped, those after it are kept, and the second mark ends
    // the scan. Marks themselves are never collected, and a span past the last mark leaves got
    // empty.
    std::vector<Logged> got;
    int marks = 0;
    for (const Logged& e : entries_) {
        if (e.message == kMark) {
            // marks counts the marks passed, and reaching the mark that closes the wanted span
            // stops the scan.
            if (marks++ == from_mark) {
                break;
            }
            continue;
        }
        if (marks == from_mark) {
            got.push_back(e);
        }
    }
    // The lengths must match exactly; an expected entry without a wparam matches any wparam of the
    // same message.
    bool same = got.size() == expected.size();
    for (std::size_t i = 0; same && i < got.size(); ++i) {
        same = got[i].message == expected[i].message &&
               (!expected[i].wparam || *expected[i].wparam == got[i].wparam);
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    std::ostringstream out;
    out << "message sequence differs\n   expected | received\n";
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        std::string left =
            i < expected.size() ? Describe(expected[i].message, expected[i].wparam) : "";
        std::string right = i < got.size() ? Describe(got[i].message, got[i].wparam) : "";
        // A row is starred where it differs. A row whose message matches an expected entry with no
        // wparam is not starred, even though the received side prints its wparam. The left column
        // is padded to 34 characters, or followed by one space when it is longer.
        out << (left == right || (i < expected.size() && i < got.size() &&
                                  got[i].message == expected[i].message && !expected[i].wparam)
                    ? "   "
                    : " * ")
            << left << std::string(left.size() < 34 ? 34 - left.size() : 1, ' ') << "| " << right
            << "\n";
    }
    return ::testing::AssertionFailure() << out.str();
}

}  // namespace user_tests
