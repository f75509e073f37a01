// The authentication subsystem. On a running device every call goes to the device's
// authentication host (lass_host.h), through the device's socket; otherwise it runs in the calling
// process: the active plugin is loaded on first use and stays loaded (its state lives from one
// verification to the next) until LASSReloadConfig names another one.
#include "platform/lass.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/host/device_link.h"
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
    while (true) {
        if (link.Send(request)) {
            if (const auto line = link.Receive()) {
                const auto answer = nlohmann::json::parse(*line, nullptr, false);
                if (answer.is_object() && answer.contains("result")) {
                    const BOOL result = answer.value("result", 0) != 0 ? TRUE : FALSE;
                    if (!result) {
                        SetLastError(answer.value("error", 0u));
                    }
                    return result;
                }
            }
        }
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            link = platform::device_link::Connect("lass");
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

std::string VerifyRequestToJson(const VerifyRequest& request) {
    nlohmann::json j;
    if (request.has_event) {
        const GUID& g = request.event;
        j["event"] = {g.Data1,    g.Data2,    g.Data3,    g.Data4[0], g.Data4[1], g.Data4[2],
                      g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]};
    } else {
        j["event"] = nullptr;
    }
    j["text"] = request.display_text ? nlohmann::json(platform::Utf16ToUtf8(*request.display_text))
                                     : nlohmann::json(nullptr);
    j["parent"] = reinterpret_cast<std::uintptr_t>(request.parent);
    j["options"] = request.options;
    return j.dump();
}

std::optional<VerifyRequest> VerifyRequestFromJson(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        return std::nullopt;
    }
    VerifyRequest request;
    const auto& event = j.contains("event") ? j["event"] : nlohmann::json();
    if (event.is_array() && event.size() == 11) {
        for (const auto& part : event) {
            if (!part.is_number_unsigned()) {
                return std::nullopt;
            }
        }
        request.event.Data1 = event[0].get<DWORD>();
        request.event.Data2 = event[1].get<WORD>();
        request.event.Data3 = event[2].get<WORD>();
        for (int i = 0; i < 8; ++i) {
            request.event.Data4[i] = event[3 + i].get<BYTE>();
        }
        request.has_event = true;
    } else if (!event.is_null()) {
        return std::nullopt;
    }
    if (j.contains("text") && j["text"].is_string()) {
        request.display_text = platform::Utf8ToUtf16(j["text"].get<std::string>());
    }
    if (j.contains("parent") && j["parent"].is_number_unsigned()) {
        request.parent = reinterpret_cast<HWND>(j["parent"].get<std::uintptr_t>());
    }
    if (j.contains("options") && j["options"].is_number_unsigned()) {
        request.options = j["options"].get<DWORD>();
    }
    return request;
}

}  // namespace platform::lass

BOOL VerifyUser(const GUID* event, LPCWSTR display_text, HWND parent, DWORD options,
                PVOID extension) {
    auto link = platform::device_link::Connect("lass");
    if (!link.connected()) {
        return platform::lass::VerifyUserInProcess(event, display_text, parent, options, extension);
    }
    platform::lass::VerifyRequest request;
    if (event != nullptr) {
        request.event = *event;
        request.has_event = true;
    }
    if (display_text != nullptr) {
        request.display_text = std::u16string(display_text);
    }
    request.parent = parent;
    request.options = options;
    const std::string line = "{\"verify\":" + platform::lass::VerifyRequestToJson(request) + "}";
    return VerifyOnDevice(std::move(link), line);
}

BOOL LASSReloadConfig() {
    platform::lass::ReloadConfigInProcess();
    if (auto link = platform::device_link::Connect("lass"); link.connected()) {
        // Answered once the host has it, so that a verification made next sees the change.
        if (link.Send(R"({"reload":true})")) {
            link.Receive();
        }
    }
    return TRUE;
}
