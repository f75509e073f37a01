// The installer-hook interface the device's installer calls in a suite's setup library, by name.
// (Declared here, by its caller, until the platform declares it for the hook libraries.)
#pragma once

#include "platform/types.h"

enum codeINSTALL_INIT { codeINSTALL_INIT_CONTINUE = 0, codeINSTALL_INIT_CANCEL = 1 };
enum codeINSTALL_EXIT { codeINSTALL_EXIT_DONE = 0, codeINSTALL_EXIT_UNINSTALL = 1 };
enum codeUNINSTALL_INIT { codeUNINSTALL_INIT_CONTINUE = 0, codeUNINSTALL_INIT_CANCEL = 1 };
enum codeUNINSTALL_EXIT { codeUNINSTALL_EXIT_DONE = 0 };

using PFN_Install_Init = codeINSTALL_INIT (*)(HWND parent, BOOL first_call,
                                              BOOL previously_installed, LPCWSTR install_dir);
using PFN_Install_Exit = codeINSTALL_EXIT (*)(HWND parent, LPCWSTR install_dir, WORD failed_dirs,
                                              WORD failed_files, WORD failed_reg_keys,
                                              WORD failed_reg_values, WORD failed_shortcuts);
using PFN_Uninstall_Init = codeUNINSTALL_INIT (*)(HWND parent, LPCWSTR install_dir);
using PFN_Uninstall_Exit = codeUNINSTALL_EXIT (*)(HWND parent);
