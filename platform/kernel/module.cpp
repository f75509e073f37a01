// LoadLibraryW and friends over dlopen, with the platform's reference counting and DllMain calls.
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "../resources/image_table.h"
#include "platform/module.h"
#include "platform/host/process.h"
#include "platform/host/strings.h"

namespace platform::kernel {
namespace {

// Per-module record keyed by HINSTANCE: the dlopen handle from the first load, the count of
// LoadLibraryW calls not yet matched by FreeLibrary, and the resolved path that GetModuleHandleW
// and GetModuleFileNameW match against.
struct LoadedModule {
    void* dl = nullptr;
    int references = 0;
    std::filesystem::path path;
};

// A recursive mutex: DllMain may itself load or free modules.
struct Modules {
    std::recursive_mutex mutex;
    std::map<HINSTANCE, LoadedModule> loaded;
};

Modules& TheModules() {
    // Allocated and never deleted, so the map stays usable while static destructors run.
    static Modules* modules = new Modules;
    return *modules;
}

// Maps a dlopen handle to the module's HINSTANCE through the address of its dynamic section taken
// from the link map; null when dlinfo fails.
HINSTANCE InstanceOfHandle(void* dl) {
    link_map* map = nullptr;
    if (dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return nullptr;
    }
    return images::InstanceOf(map->l_ld);
}

// Sets the last error and returns a value-initialized T, so a null handle or pointer, FALSE or 0.
template <typename T>
T Fail(DWORD error) {
    SetLastError(error);
    return T{};
}

}  // namespace
}  // namespace platform::kernel

using namespace platform;
using namespace platform::kernel;

HINSTANCE LoadLibraryW(LPCWSTR name) {
    if (name == nullptr || *name == 0) {
        return Fail<HINSTANCE>(ERROR_INVALID_PARAMETER);
    }
    const auto path = ResolveProgram(name, u".dll");
    if (!path) {
        return Fail<HINSTANCE>(ERROR_MOD_NOT_FOUND);
    }
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    // dlopen runs under the module lock, so two threads loading the same library cannot both see
    // zero references and both call DllMain.
    void* dl = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        return Fail<HINSTANCE>(ERROR_BAD_EXE_FORMAT);
    }
    const HINSTANCE instance = InstanceOfHandle(dl);
    LoadedModule& module = modules.loaded[instance];
    if (module.references > 0) {
        // dlopen counted this load too; one reference of ours stands for one of its.
        ++module.references;
        return instance;
    }
    // The record is stored before DLL_PROCESS_ATTACH runs, so a DllMain that loads its own module
    // again under the recursive mutex just adds a reference.
    module = LoadedModule{dl, 1, *path};
    if (DllEntryPoint entry = images::EntryPointOf(instance)) {
        if (!entry(instance, DLL_PROCESS_ATTACH, nullptr)) {
            // On a failed attach the record is dropped and the dlopen undone, so the failed load
            // leaves nothing in the map.
            modules.loaded.erase(instance);
            dlclose(dl);
            return Fail<HINSTANCE>(ERROR_DLL_INIT_FAILED);
        }
    }
    return instance;
}

BOOL FreeLibrary(HINSTANCE instance) {
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    auto it = modules.loaded.find(instance);
    if (it == modules.loaded.end() || it->second.references <= 0) {
        return Fail<BOOL>(ERROR_INVALID_HANDLE);
    }
    void* dl = it->second.dl;
    // DLL_PROCESS_DETACH runs only when the last reference goes; dlclose is called on every
    // FreeLibrary to match the dlopen of each LoadLibraryW.
    if (--it->second.references == 0) {
        if (DllEntryPoint entry = images::EntryPointOf(instance)) {
            entry(instance, DLL_PROCESS_DETACH, nullptr);
        }
        modules.loaded.erase(instance);
    }
    dlclose(dl);
    return TRUE;
}

FARPROC GetProcAddress(HINSTANCE instance, LPCSTR name) {
    // Ordinals, pointer values below 0x10000, are not supported.
    if (name == nullptr || (reinterpret_cast<ULONG_PTR>(name) >> 16) == 0) {
        return Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
    }
    void* dl = nullptr;
    {
        Modules& modules = TheModules();
        std::lock_guard lock(modules.mutex);
        auto it = modules.loaded.find(instance);
        if (it == modules.loaded.end()) {
            return Fail<FARPROC>(ERROR_INVALID_HANDLE);
        }
        dl = it->second.dl;
    }
    // Clears any pending dlerror state before the lookup.
    dlerror();
    void* symbol = dlsym(dl, name);
    if (symbol == nullptr) {
        return Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
    }
    // dlsym also finds what the module's dependencies define; only the module's own exports
    // count.
    if (images::InstanceOf(symbol) != instance) {
        return Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
    }
    return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HINSTANCE instance, LPCWSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) {
        return Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
    }
    return GetProcAddress(instance, Utf16ToUtf8(name).c_str());
}

// A null name gives the program itself. Otherwise the result is the first loaded module, in
// HINSTANCE order, whose file name or stem equals the name ignoring case, e.g. "foo.dll" or "foo"
// for a path ending in foo.dll. No reference is added.
HINSTANCE GetModuleHandleW(LPCWSTR name) {
    if (name == nullptr) {
        return images::ProgramInstance();
    }
    const std::u16string wanted(name);
    Modules& modules = TheModules();
    std::lock_guard lock(modules.mutex);
    for (const auto& [instance, module] : modules.loaded) {
        const std::u16string file = Utf8ToUtf16(module.path.filename().string());
        const std::u16string stem = Utf8ToUtf16(module.path.stem().string());
        if (EqualsIgnoreCase(file, wanted) || EqualsIgnoreCase(stem, wanted)) {
            return instance;
        }
    }
    return Fail<HINSTANCE>(ERROR_MOD_NOT_FOUND);
}

DWORD GetModuleFileNameW(HINSTANCE instance, LPWSTR file_name, DWORD size) {
    if (file_name == nullptr || size == 0) {
        return Fail<DWORD>(ERROR_INSUFFICIENT_BUFFER);
    }
    std::filesystem::path path;
    // The program is not in the map, so its path comes from /proc/self/exe.
    if (instance == nullptr || instance == images::ProgramInstance()) {
        std::error_code ec;
        path = std::filesystem::read_symlink("/proc/self/exe", ec);
    } else {
        Modules& modules = TheModules();
        std::lock_guard lock(modules.mutex);
        auto it = modules.loaded.find(instance);
        if (it == modules.loaded.end()) {
            return Fail<DWORD>(ERROR_MOD_NOT_FOUND);
        }
        path = it->second.path;
    }
    const std::u16string text = Utf8ToUtf16(path.string());
    // With size 5 and a 10-character path, four characters and a terminator are copied, 4 is
    // returned and the last error is set.
    lstrcpynW(file_name, text.c_str(), static_cast<int>(std::min<DWORD>(size, 0x7FFFFFFF)));
    const DWORD copied = static_cast<DWORD>(lstrlenW(file_name));
    if (copied < text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    }
    return copied;
}
