// The authentication subsystem. On a running device every call goes to the device's
// authentication host (lass_host.h), through the device's socket; otherwise it runs in the calling
// process: the active plugin is loaded on first use and stays loaded (its state lives from one
// verification to the next) until LASSReloadConfig names another one.
#include "platform/lass.h"

#include <mutex>
#include <string>
#include <thread>

#include "platform/host/device_link.h"
#include "platform/host/device_messages.h"
#include "platform/host/lass_host.h"

#include "platform/host/debug.h"
#include "platform/module.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"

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

// Hands the request to the device and waits for its answer, however long the lock takes. Should
// the device go away meanwhile, the request is made again once a device answers: the caller never
// gets an answer that no plugin gave.
BOOL VerifyOnDevice(platform::device_link::Connection link, const std::string& request) {
    using namespace platform::device_link;
    while (true) {
        if (link.Send(request)) {
            if (const auto line = link.Receive()) {
                if (const auto answer = ParseMessage<VerifyAnswer>(*line)) {
                    const BOOL result = answer->result != 0 ? TRUE : FALSE;
                    if (!result) {
                        SetLastError(answer->error);
                    }
                    return result;
                }
            }
        }
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            link = Connect(Role::kLass);
        } while (!link.connected());
    }
}

}  // namespace

namespace platform::lass {

BOOL VerifyUserInProcess(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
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

void ReloadConfigInProcess() {
    std::lock_guard lock(plugin_mutex);
    reload_requested = true;
}

}  // namespace platform::lass

BOOL VerifyUser(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                PVOID extension) {
    using namespace platform::device_link;
    auto link = Connect(Role::kLass);
    if (!link.connected()) {
        return platform::lass::VerifyUserInProcess(event, display_text, parent, options, extension);
    }
    VerifyRequest request;
    if (event != nullptr) {
        request.event = *event;
        request.has_event = true;
    }
    if (display_text != nullptr) {
        request.display_text = std::u16string(display_text);
    }
    request.parent = parent;
    request.options = options;
    return VerifyOnDevice(std::move(link), ToLine(LassVerify{request}));
}

BOOL LASSReloadConfig() {
    platform::lass::ReloadConfigInProcess();
    using namespace platform::device_link;
    if (auto link = Connect(Role::kLass); link.connected()) {
        // Answered once the host has it, so that a verification made next sees the change.
        if (link.Send(ToLine(Reload{}))) {
            link.Receive();
        }
    }
    return TRUE;
}
