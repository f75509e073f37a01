// The authentication subsystem, in the calling process: the active plugin is loaded on first use
// and stays loaded (its state lives from one verification to the next) until LASSReloadConfig
// names another one.
#include "platform/lass.h"

#include <mutex>
#include <string>

#include "platform/debug.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace {

constexpr WCHAR kLapKey[] = u"Comm\\Zadedodu\\LASSD\\LAP";
// Enough for any plugin name or module file name the registry holds for us.
constexpr int kNameUnits = 260;

struct Plugin {
    std::u16string name;  // ActiveLap when it was loaded
    HINSTANCE module = nullptr;
    PFN_VerifyUser verify = nullptr;
};

// One verification at a time, as on the handheld; the plugin also guards its own state with it.
std::mutex verify_mutex;
std::mutex plugin_mutex;
Plugin plugin;
bool reload_requested = false;

// Reads a REG_SZ value of HKLM `key` (cut at the first zero); empty when missing.
std::u16string ReadText(const std::u16string& key, LPCWSTR name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return {};
    }
    WCHAR buffer[kNameUnits] = {};
    DWORD type = 0;
    DWORD bytes = sizeof(buffer) - sizeof(WCHAR);
    const LONG result =
        RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    return std::u16string(buffer);
}

void Unload() {
    if (plugin.module != nullptr) {
        if (auto deinit =
                reinterpret_cast<PFN_DeinitLAP>(GetProcAddress(plugin.module, "DeinitLAP"))) {
            deinit();
        }
        FreeLibrary(plugin.module);
    }
    plugin = Plugin{};
}

// Makes `plugin` the one ActiveLap names, loading it when it changed. Returns the error, if any.
DWORD EnsureLoaded() {
    const bool check = plugin.module == nullptr || reload_requested;
    reload_requested = false;
    if (!check) {
        return ERROR_SUCCESS;
    }
    const std::u16string name = ReadText(kLapKey, u"ActiveLap");
    if (name.empty()) {
        Unload();
        return ERROR_FILE_NOT_FOUND;
    }
    if (plugin.module != nullptr && platform::EqualsIgnoreCase(name, plugin.name)) {
        return ERROR_SUCCESS;
    }
    Unload();
    const std::u16string dll = ReadText(std::u16string(kLapKey) + u"\\" + name, u"Dll");
    if (dll.empty()) {
        return ERROR_FILE_NOT_FOUND;
    }
    HINSTANCE module = LoadLibraryW(dll.c_str());
    if (module == nullptr) {
        return GetLastError();
    }
    auto init = reinterpret_cast<PFN_InitLAP>(GetProcAddress(module, "InitLAP"));
    auto verify = reinterpret_cast<PFN_VerifyUser>(GetProcAddress(module, "VerifyUser"));
    InitLap init_data{sizeof(InitLap), 0};
    if (init == nullptr || verify == nullptr || !init(&init_data)) {
        OutputDebugStringW(u"LASS: the active plugin did not initialise; verification fails\r\n");
        FreeLibrary(module);
        return ERROR_PROC_NOT_FOUND;
    }
    plugin = Plugin{name, module, verify};
    return ERROR_SUCCESS;
}

}  // namespace

BOOL VerifyUser(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                PVOID extension) {
    std::lock_guard one_at_a_time(verify_mutex);
    PFN_VerifyUser verify = nullptr;
    {
        std::lock_guard lock(plugin_mutex);
        if (const DWORD error = EnsureLoaded(); error != ERROR_SUCCESS) {
            SetLastError(error);
            return FALSE;
        }
        verify = plugin.verify;
    }
    // The plugin runs its lock screen inside this call; it stays loaded meanwhile because only a
    // later verification, which waits for this one, may unload it.
    return verify(event, display_text, parent, options, extension);
}

BOOL LASSReloadConfig() {
    std::lock_guard lock(plugin_mutex);
    reload_requested = true;
    return TRUE;
}
