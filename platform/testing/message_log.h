// Recording the messages a window or dialog procedure receives, and comparing them with a table.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/user.h"

namespace user_tests {

struct Logged {
    HWND hwnd;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};

// One expected message: wparam is compared only when given.
struct Expected {
    UINT message;
    std::optional<WPARAM> wparam = std::nullopt;
};

// A marker the test puts into the log (for example when the program turns idle).
inline constexpr UINT kMark = 0xFFFF0000;

class MessageLog {
  public:
    void Add(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        entries_.push_back({hwnd, message, wparam, lparam});
    }
    void Mark() { entries_.push_back({nullptr, kMark, 0, 0}); }
    void Clear() { entries_.clear(); }
    const std::vector<Logged>& entries() const { return entries_; }

    // The messages from the start (or the first mark after `from_mark` marks) up to the next
    // mark, compared with the table.
    ::testing::AssertionResult Matches(const std::vector<Expected>& expected,
                                       int from_mark = 0) const;

  private:
    std::vector<Logged> entries_;
};

std::string MessageName(UINT message);

}  // namespace user_tests
