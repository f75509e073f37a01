// The Start screen's parts without a running device: which programs it lists and what it calls
// them, where their shortcuts sit, and what the display does with input while it is in front.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display_server.h"
#include "installed_programs.h"
#include "start_screen.h"
#include "temp_root.h"

namespace handheld::daemon {
namespace {

namespace fs = std::filesystem;
namespace link = platform::device_link;
using Json = nlohmann::json;

// Built device programs are copied from here into a temporary program folder; the listing test
// takes start_probe.exe, device_probe.exe and kernel_child.exe from it.
const fs::path kPrograms = HANDHELD_PROGRAM_DIR;

// Makes p1.exe to pN.exe with names from ProgramDisplayName; odd i gets icon id 100 + i and even i
// gets 0, which the drawing test expects to show no image, so Programs(4) gives icons 101, 0, 103,
// 0.
std::vector<InstalledProgram> Programs(int count) {
    std::vector<InstalledProgram> programs;
    for (int i = 1; i <= count; ++i) {
        const std::string file = "p" + std::to_string(i) + ".exe";
        programs.push_back({file, ProgramDisplayName(file), i % 2 == 1 ? 100 + i : 0});
    }
    return programs;
}

// The expected names drop the .exe extension in either case and upper-case only the first
// character: NOTES.EXE stays NOTES, x.exe becomes X, and a leading digit is kept.
TEST(StartScreen, AProgramIsCalledByItsFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"tarvel.exe", "Tarvel"},
        {"Zadedodu.exe", "Zadedodu"},
        {"start_probe.exe", "Start_probe"},
        {"NOTES.EXE", "NOTES"},
        {"x.exe", "X"},
        {"9lives.exe", "9lives"},
    };
    for (const auto& [file, name] : cases) {
        EXPECT_EQ(ProgramDisplayName(file), name) << file;
    }
}

TEST(StartScreen, ListsTheProgramsWithWindowsOfTheFolderAndFollowsIt) {
    platform::testing::TempRoot root;
    const fs::path folder = root.path() / "Windows";
    fs::create_directories(folder);
    const auto copy = [&](const char* from, const char* to) {
        fs::copy_file(kPrograms / from, folder / to, fs::copy_options::overwrite_existing);
    };
    copy("start_probe.exe", "start_probe.exe");    // an icon and a dialog
    copy("device_probe.exe", "device_probe.exe");  // no resources
    copy("kernel_child.exe", "kernel_child.exe");  // resources, but no window's
    // This file has the probe's icon and dialog but a .dll name, and it is expected absent from
    // the list, like broken.exe, which is no image at all.
    copy("start_probe.exe", "probe.dll");          // not a program
    std::ofstream(folder / "broken.exe") << "not an image";
    // Built once; each List call below is expected to see the folder as it is at that moment.
    InstalledPrograms installed(folder);
    const std::vector<InstalledProgram> probe = {{"start_probe.exe", "Start_probe", 101}};
    EXPECT_EQ(installed.List(), probe);

    // Another program, a replaced one, a removed one: each look sees the folder as it is now.
    copy("start_probe.exe", "Another.exe");
    copy("start_probe.exe", "broken.exe");
    // broken.exe, now a copy of the probe, is listed as Broken; the expected order is by file
    // name.
    const std::vector<InstalledProgram> three = {{"Another.exe", "Another", 101},
                                                 {"broken.exe", "Broken", 101},
                                                 {"start_probe.exe", "Start_probe", 101}};
    EXPECT_EQ(installed.List(), three);
    fs::remove(folder / "Another.exe");
    // Overwriting broken.exe with a program without resources drops it again, and removing the
    // whole folder yields an empty list rather than a failure.
    copy("device_probe.exe", "broken.exe");
    EXPECT_EQ(installed.List(), probe);
    fs::remove_all(folder);
    EXPECT_EQ(installed.List(), std::vector<InstalledProgram>{});
}

TEST(StartScreen, ShortcutsFillRowsUnderTheTitleBar) {
    const std::vector<InstalledProgram> four = Programs(4);
    // Cells are 80 by 60 pixels from y = 26, three to a row at width 240 and four at 320: (239,85)
    // is p3's last pixel, (0,86) starts row two with p4, and (100,100) falls in row two's empty
    // second cell.
    const struct {
        int width, height, x, y;
        const char* program;  // nullptr: none
    } cases[] = {
        {240, 320, 40, 56, "p1.exe"},  {240, 320, 80, 26, "p2.exe"},
        {240, 320, 239, 85, "p3.exe"}, {240, 320, 0, 86, "p4.exe"},
        {240, 320, 100, 100, nullptr}, {240, 320, 40, 10, nullptr},  // the title bar
        {320, 240, 250, 30, "p4.exe"}, {320, 240, 0, 86, nullptr},   // four in a row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        const auto program = ProgramAt(four, c.width, c.height, c.x, c.y);
        EXPECT_EQ(program, c.program ? std::optional<std::string>(c.program) : std::nullopt);
    }
    // A shortcut below the screen's bottom is not shown and takes no tap.
    const std::vector<InstalledProgram> many = Programs(13);
    EXPECT_EQ(ProgramAt(many, 240, 320, 40, 290), std::nullopt);
    const Json screen = DrawStartScreen(many, 240, 320).screen;
    EXPECT_EQ(screen["windows"][0]["children"][11]["visible"], true);
    EXPECT_EQ(screen["windows"][0]["children"][12]["visible"], false);

    // Shortcut ids count from 1 in list order, so 0 and one past the last id name no program.
    EXPECT_EQ(ProgramOfShortcut(four, 1), "p1.exe");
    EXPECT_EQ(ProgramOfShortcut(four, 4), "p4.exe");
    EXPECT_EQ(ProgramOfShortcut(four, 0), std::nullopt);
    EXPECT_EQ(ProgramOfShortcut(four, 5), std::nullopt);
}

TEST(StartScreen, EachShortcutNamesItsProgramAndItsIcon) {
    const StartScreenPicture picture = DrawStartScreen(Programs(2), 240, 320);
    const Json& window = picture.screen["windows"][0];
    EXPECT_EQ(picture.screen["title_bar"]["title"], "Start");
    EXPECT_EQ(picture.screen["foreground"], window["hwnd"]);
    EXPECT_EQ(window["text"], "Start");
    const Json& first = window["children"][0];
    EXPECT_EQ(first["kind"], "shortcut");
    EXPECT_EQ(first["id"], 1);
    EXPECT_EQ(first["text"], "P1");
    EXPECT_EQ(first["program"], "p1.exe");
    EXPECT_EQ(first["image"], Json::parse(R"({"kind":"icon","id":101,"width":32,"height":32,
                                              "module":"p1.exe"})"));
    // p2.exe has icon id 0, so its shortcut carries no image key; the text line gives cell
    // position and size in the form the end-to-end test parses into tap points.
    EXPECT_FALSE(window["children"][1].contains("image"));  // a program without an icon
    EXPECT_NE(picture.text.find("\n  shortcut 2 \"P2\" @80,26 80x60\n"), std::string::npos)
        << picture.text;

    const StartScreenPicture none = DrawStartScreen({}, 240, 320);
    EXPECT_NE(none.text.find("static \"No programs are installed.\""), std::string::npos)
        << none.text;
}

// The display with no program's window: input goes to the Start screen, which starts programs
// through the launcher it was given.
TEST(StartScreen, TheDisplayStartsTheProgramATapOrClickChooses) {
    DisplayServer display;
    std::vector<std::string> launched;
    // The first function lists the programs and the second starts one; this launcher records every
    // program asked for and fails only for p4.exe.
    display.SetStartScreen(
        [] { return Programs(4); },
        [&launched](const std::string& program) -> std::expected<Json, std::string> {
            launched.push_back(program);
            if (program == "p4.exe") {
                return std::unexpected("cannot start p4.exe: gone");
            }
            return Json{{"program", program}, {"pid", 77}};
        });
    const auto version = display.Current()["version"].get<std::uint64_t>();
    // Refreshing redraws from the lister and must raise the screen's version; program stays null
    // because no program's window is in front.
    display.RefreshStartScreen();
    const Json shown = display.Current();
    EXPECT_GT(shown["version"].get<std::uint64_t>(), version);
    EXPECT_EQ(shown["program"], nullptr);
    EXPECT_EQ(shown["screen"]["windows"][0]["children"].size(), 4u);

    const auto input = [&](const link::DisplayInput& in) {
        return display.Input(in, std::chrono::milliseconds(0));
    };
    // (100,30) lies in row one's second cell, so p2.exe starts and the launcher's answer appears
    // in started; y 300 is below the two rows four programs fill, so it starts nothing.
    const auto tapped = input(link::TapInput{100, 30});
    ASSERT_TRUE(tapped) << tapped.error().message;
    EXPECT_EQ((*tapped)["started"], Json::parse(R"([{"program":"p2.exe","pid":77}])"));
    EXPECT_EQ((*tapped)["handled"], true);
    ASSERT_TRUE(input(link::ClickInput{3}));
    const auto beside = input(link::TapInput{100, 300});
    ASSERT_TRUE(beside);
    EXPECT_FALSE(beside->contains("started"));
    EXPECT_EQ(launched, (std::vector<std::string>{"p2.exe", "p3.exe"}));

    const struct {
        link::DisplayInput input;
        const char* error;
    } refused[] = {
        {link::ClickInput{5}, "the Start screen has no shortcut 5"},
        {link::ClickInput{4}, "cannot start p4.exe: gone"},
        {link::KeyInput{"enter"}, "no program is on the screen"},
        {link::MenuInput{std::string("OK")}, "no program is on the screen"},
    };
    // Each refusal is a 409 carrying its message; for click 4 the launcher's own error text is
    // passed through.
    for (const auto& c : refused) {
        const auto answer = input(c.input);
        ASSERT_FALSE(answer) << c.error;
        EXPECT_EQ(answer.error().status, 409);
        EXPECT_NE(answer.error().message.find(c.error), std::string::npos)
            << answer.error().message;
    }

    // The screen turns: four shortcuts in a row.
    const auto turned = input(link::RotateInput{});
    ASSERT_TRUE(turned);
    EXPECT_EQ((*turned)["screen"]["width"], 320);
    EXPECT_EQ((*turned)["screen"]["windows"][0]["children"][3]["rect"]["x"], 240);
}

}  // namespace
}  // namespace handheld::daemon
