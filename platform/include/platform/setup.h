// The CAB installer's hook interface: what a suite's setup library exports, by name, and the codes
// its hooks answer. The installer loads the library before it copies anything and calls the four
// hooks at fixed points of an installation and a removal.
#pragma once

#include "platform/types.h"

enum codeINSTALL_INIT { codeINSTALL_INIT_CONTINUE = 0, codeINSTALL_INIT_CANCEL = 1 };
enum codeINSTALL_EXIT { codeINSTALL_EXIT_DONE = 0, codeINSTALL_EXIT_UNINSTALL = 1 };
enum codeUNINSTALL_INIT { codeUNINSTALL_INIT_CONTINUE = 0, codeUNINSTALL_INIT_CANCEL = 1 };
enum codeUNINSTALL_EXIT { codeUNINSTALL_EXIT_DONE = 0 };

// Before anything is copied; CANCEL stops the installation.
using PFN_Install_Init = codeINSTALL_INIT (*)(HWND parent, BOOL first_call,
                                              BOOL previously_installed, LPCWSTR install_dir);
// After the files are in place (with the counts of what failed); UNINSTALL rolls it all back.
using PFN_Install_Exit = codeINSTALL_EXIT (*)(HWND parent, LPCWSTR install_dir, WORD failed_dirs,
                                              WORD failed_files, WORD failed_reg_keys,
                                              WORD failed_reg_values, WORD failed_shortcuts);
// Before anything is removed; CANCEL keeps the suite.
using PFN_Uninstall_Init = codeUNINSTALL_INIT (*)(HWND parent, LPCWSTR install_dir);
// After the files are gone.
using PFN_Uninstall_Exit = codeUNINSTALL_EXIT (*)(HWND parent);
