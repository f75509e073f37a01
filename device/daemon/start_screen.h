// The shell's Start screen: what the device's screen shows when no program's window is in front.
// It lists the installed programs (installed_programs.h) as shortcuts, an icon with its name each,
// in rows under the title bar "Start"; a tap on a shortcut starts its program.
//
// The screen is a snapshot like any program's (API.md, "The display"): one window, class and
// caption "Start", with a "shortcut" node per program (ids 1, 2 ... in the order shown) that names
// its "program" and carries the program's own icon (an "image" with its "module"). Its window
// handles are below those of every program (a program's start with its process id), so they are
// unique on the device too.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "installed_programs.h"

namespace handheld::daemon {

// A shortcut's cell: columns of at least this width across the screen, rows of this height.
inline constexpr int kShortcutWidth = 80;
inline constexpr int kShortcutHeight = 60;
inline constexpr int kShortcutIconSize = 32;

struct StartScreenPicture {
    nlohmann::json screen;  // the snapshot
    std::string text;       // its plain-text picture, as `handheld screen` prints a screen
};

StartScreenPicture DrawStartScreen(const std::vector<InstalledProgram>& programs, int width,
                                   int height);

// The program a tap at screen pixel (x, y) starts, or nullopt for a tap beside every shortcut.
std::optional<std::string> ProgramAt(const std::vector<InstalledProgram>& programs, int width,
                                     int height, int x, int y);
// The program of shortcut `id`, or nullopt when there is no such shortcut.
std::optional<std::string> ProgramOfShortcut(const std::vector<InstalledProgram>& programs, int id);

}  // namespace handheld::daemon
