/*
 * Checks ParseEventCommandLine against a table of command lines. For each line a fresh
 * EventCommandLine is filled and all five of its texts are compared, so a part the line lacks must
 * come back empty. A second test checks that nullptr is accepted and that each overlong part is
 * cut to its buffer: 49 characters for the line and the event word, 9 for the action and 24 for
 * the notification name.
 */
#include <gtest/gtest.h>

#include <string>

#include "event_command_line.h"

namespace {

// One expected parse: the input line and the four parts it must yield; an empty text means the
// part is absent.
struct Case {
    std::u16string line;
    std::u16string event;
    std::u16string action;
    std::u16string prefix;
    std::u16string name;
};

TEST(EventCommandLine, PartsOfEveryPlatformForm) {
    // In the notify form, the prefix is the three characters after the action and its blank, here
    // the opening quote and "Wi". The name is the quoted text without its quotes.
    const Case cases[] = {
        {u"AppRunAfterSync", u"AppRunAfterSync", u"", u"", u""},
        {u"AppRunAtNetDisconnect", u"AppRunAtNetDisconnect", u"", u"", u""},
        {u"AppRunAfterWakeup", u"AppRunAfterWakeup", u"", u"", u""},
        {u"AppRunAtTime", u"AppRunAtTime", u"", u"", u""},
        {u"AppRunDeviceChange /ADD DSK1:", u"AppRunDeviceChange", u"ADD", u"DSK", u""},
        {u"AppRunDeviceChange /REMOVE DSK1:", u"AppRunDeviceChange", u"REMOVE", u"DSK", u""},
        {u"AppRunDeviceChange /ADD WAP1:", u"AppRunDeviceChange", u"ADD", u"WAP", u""},
        {u"AppRunDeviceChange /REMOVE WAP1:", u"AppRunDeviceChange", u"REMOVE", u"WAP", u""},
        {u"/notify \"WirelessModeoff\"", u"", u"notify", u"\"Wi", u"WirelessModeoff"},
        {u"", u"", u"", u"", u""},
        // Line feed ends the event word; a device name shorter than three characters is kept as is.
        {u"AppRunAfterSync\nmore", u"AppRunAfterSync", u"", u"", u""},
        {u"AppRunDeviceChange /ADD D", u"AppRunDeviceChange", u"ADD", u"D", u""},
        // Short actions append across slashes until the action is longer than three characters.
        {u"X /A B /CD EFG", u"X", u"ACD", u"EFG", u""},
        {u"X /AB CDE /CD EFG", u"X", u"ABCD", u"EFG", u""},
        {u"X /ADD", u"X", u"ADD", u"", u""},
        // Short names append across quote pairs; an unclosed quote runs to the end.
        {u"\"ab\" \"cd\"", u"\"ab\"", u"", u"", u"abcd"},
        {u"\"unclosed", u"\"unclosed", u"", u"", u"unclosed"},
    };
    for (const Case& c : cases) {
        // Each character is narrowed to one byte for the failure trace; every case here is plain
        // ASCII, so the trace stays readable.
        SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
        EventCommandLine parsed;
        ParseEventCommandLine(c.line.c_str(), &parsed);
        EXPECT_EQ(std::u16string(parsed.commandLine), c.line);
        EXPECT_EQ(std::u16string(parsed.eventWord), c.event);
        EXPECT_EQ(std::u16string(parsed.deviceAction), c.action);
        EXPECT_EQ(std::u16string(parsed.devicePrefix), c.prefix);
        EXPECT_EQ(std::u16string(parsed.notificationName), c.name);
    }
}

TEST(EventCommandLine, OverlongPartsAreCutToTheirBuffers) {
    EventCommandLine parsed;
    ParseEventCommandLine(nullptr, &parsed);
    EXPECT_EQ(parsed.commandLine[0], 0);

    const std::u16string longWord(80, u'W');
    ParseEventCommandLine(longWord.c_str(), &parsed);
    EXPECT_EQ(std::u16string(parsed.commandLine), longWord.substr(0, 49));
    EXPECT_EQ(std::u16string(parsed.eventWord), longWord.substr(0, 49));

    ParseEventCommandLine(u"/ABCDEFGHIJKLMNOPQRSTUVWXYZ DSK1:", &parsed);
    // An action of 26 letters keeps its first nine, and the prefix after it is still found.
    EXPECT_EQ(std::u16string(parsed.deviceAction), u"ABCDEFGHI");
    EXPECT_EQ(std::u16string(parsed.devicePrefix), u"DSK");

    ParseEventCommandLine(u"/notify \"WirelessModeoffWirelessModeoffWireless\"", &parsed);
    // The quoted text of 38 characters keeps its first 24, "WirelessModeoff" plus "WirelessM".
    EXPECT_EQ(std::u16string(parsed.notificationName), u"WirelessModeoffWirelessM");

    // The line is cut first, so a quote or slash beyond 49 characters is never seen.
    const std::u16string late = std::u16string(49, u'x') + u" /ADD DSK1:";
    ParseEventCommandLine(late.c_str(), &parsed);
    EXPECT_EQ(parsed.deviceAction[0], 0);
}

}  // namespace
