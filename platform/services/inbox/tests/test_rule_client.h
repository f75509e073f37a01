// The test rule client module: two classes, A and B, that answer as the message tells them.
//
// A message holds directives "A=claim", "A=continue", "A=fail", "A=hold", "A=release" (and the
// same for B). Without a directive for it a client answers MRC_NOT_HANDLED. "hold" makes the
// module refuse to unload (DllCanUnloadNow S_FALSE) until a message says "release". Every call is
// appended to <device root>/rule_calls.txt as "<class>|<from>|<text>|<received, ISO>".
#pragma once

#include "platform/types.h"

// {6E1A3C10-5B2F-4C81-9A44-0D7E2163A001}
inline constexpr GUID CLSID_TestRuleA = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0xA0, 0x01}};
inline constexpr WCHAR kTestRuleAText[] = u"{6E1A3C10-5B2F-4C81-9A44-0D7E2163A001}";
// {6E1A3C10-5B2F-4C81-9A44-0D7E2163A002}
inline constexpr GUID CLSID_TestRuleB = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0xA0, 0x02}};
inline constexpr WCHAR kTestRuleBText[] = u"{6E1A3C10-5B2F-4C81-9A44-0D7E2163A002}";

inline constexpr char kTestRuleCallsFile[] = "rule_calls.txt";
