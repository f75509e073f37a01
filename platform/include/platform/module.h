// Modules: shared libraries loaded by name, and the instance handles of every image.
//
// A module is built with handheld_module (cmake/Modules.cmake) and installed as "name.dll" in the
// device's program folder; a name resolves as platform/process.h describes (".dll" is appended
// to a name without extension). LoadLibraryW maps it (dlopen) and, on its first load in the
// process, calls its DllMain, if it defines one, with DLL_PROCESS_ATTACH and its instance;
// FreeLibrary of the last reference calls DllMain with DLL_PROCESS_DETACH, then unmaps it. A
// DllMain that answers FALSE to the attach makes LoadLibraryW fail (ERROR_DLL_INIT_FAILED).
//
// An instance handle is the image's load address, for the program (GetModuleHandleW(nullptr),
// WinMain's first argument) as for each module; resources are found through it (resources.h).
#pragma once

#include "platform/types.h"

// Marks a function a module exports; list it in handheld_module's EXPORTS too.
//   extern "C" PLATFORM_EXPORT BOOL InitLAP(void* init);
#define PLATFORM_EXPORT __attribute__((visibility("default")))

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;
inline constexpr LONG ERROR_DLL_INIT_FAILED = 1114;

using FARPROC = void (*)();

// Defined (optionally) by a module; called as described above, never exported.
extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

HINSTANCE LoadLibraryW(LPCWSTR name);
BOOL FreeLibrary(HINSTANCE module);
// Exports are found by name only; ordinals (MAKEINTRESOURCE) give ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddressW(HINSTANCE module, LPCWSTR name);
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);
// Null name: the program. Otherwise a module loaded with LoadLibraryW, by file name ("lap_qz.dll"
// or "lap_qz"), compared without regard to case; the reference count is not changed.
HINSTANCE GetModuleHandleW(LPCWSTR name);
// The path of the image's file, truncated to `size` characters; returns the length copied.
DWORD GetModuleFileNameW(HINSTANCE module, LPWSTR file_name, DWORD size);
