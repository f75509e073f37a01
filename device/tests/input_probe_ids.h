// The resources of input_probe.exe (input_probe.rc), shared with its code.
#pragma once

#define IDD_INPUT_PROBE 102
#define IDR_INPUT_PROBE_MENU 103
#define IDC_ENTRY 1001
#define IDC_CHOICE 1002
#define IDC_SAID 1003
#define IDM_ASK 40001
#define IDM_HELLO 40002
