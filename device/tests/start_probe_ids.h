// The resources of start_probe.exe (start_probe.rc), shared with its code.
#pragma once

#define IDI_START_PROBE 101
#define IDD_START_PROBE 102
#define IDC_COMMAND_LINE 1001
