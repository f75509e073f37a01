// Delivery of an incoming message to the Inbox's rule clients, then to the inbox list.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "inbox_list.h"
#include "platform/host/clock_seam.h"
#include "platform/host/device_log.h"
#include "platform/host/inbox.h"
#include "platform/module.h"
#include "platform/host/registry.h"
#include "platform/host/sms.h"
#include "platform/host/strings.h"

namespace platform::inbox {
namespace {

// Enough for a class id, a module name or a path the registry holds for a client.
constexpr int kNameUnits = 260;

// One value under the Rules key. Its name is the client's class id text, and type and bytes are as
// the registry reported. enabled is filled only for a 4-byte REG_DWORD.
struct Rule {
    std::u16string clsid_text;
    DWORD type = REG_NONE;
    DWORD enabled = 0;
    DWORD bytes = 0;
};

// A module kept loaded because its DllCanUnloadNow did not yet allow the unload.
struct KeptModule {
    HINSTANCE module = nullptr;
    PFN_DllCanUnloadNow can_unload = nullptr;  // null: a module that never unloads
};

struct State {
    std::mutex mutex;  // one message at a time
    // Modules whose DllCanUnloadNow refused the unload; read and changed only under mutex.
    std::vector<KeptModule> kept;
};

State& TheState() {
    // Created on first use and never destroyed.
    static State* state = new State;
    return *state;
}

// An open key that closes itself.
class Key {
  public:
    ~Key() {
        if (handle_ != nullptr)
            RegCloseKey(handle_);
    }
    // Returns the registry status; the destructor closes the key only if one was opened.
    LONG Open(HKEY root, const std::u16string& path) {
        return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &handle_);
    }
    HKEY get() const { return handle_; }

  private:
    HKEY handle_ = nullptr;
};

// The Rules key's values, in the order it lists them. A missing key is no rules.
std::vector<Rule> ReadRules() {
    std::vector<Rule> rules;
    Key key;
    if (key.Open(HKEY_LOCAL_MACHINE, kInboxSmsRulesKey) != ERROR_SUCCESS) {
        return rules;
    }
    // Values are walked by index until ERROR_NO_MORE_ITEMS. Any error other than ERROR_MORE_DATA
    // also ends the walk, dropping the values after it.
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits] = {};
        DWORD name_units = kNameUnits;
        BYTE data[16] = {};
        DWORD bytes = sizeof data;
        DWORD type = REG_NONE;
        const LONG rc =
            RegEnumValueW(key.get(), index, name, &name_units, nullptr, &type, data, &bytes);
        if (rc == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) {
            break;
        }
        Rule rule{std::u16string(name, name_units), type, 0, bytes};
        // A value too big for the 16-byte buffer still becomes a rule, with enabled 0;
        // DeliverIncoming checks type and bytes again to report it.
        if (rc == ERROR_SUCCESS && type == REG_DWORD && bytes == sizeof(DWORD)) {
            std::memcpy(&rule.enabled, data, sizeof(DWORD));
        }
        rules.push_back(std::move(rule));
    }
    return rules;
}

// HKCR CLSID\{...}\InprocServer32, default value; empty when missing or not text.
std::u16string ServerModule(const std::u16string& clsid_text) {
    Key key;
    if (key.Open(HKEY_CLASSES_ROOT, u"CLSID\\" + clsid_text + u"\\InprocServer32") !=
        ERROR_SUCCESS) {
        return {};
    }
    WCHAR module[kNameUnits] = {};
    DWORD type = REG_NONE;
    // One WCHAR is held back, so the zeroed buffer stays NUL-terminated even when the stored
    // string lacks its terminator.
    DWORD bytes = sizeof(module) - sizeof(WCHAR);
    if (RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(module),
                         &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return {};
    }
    return std::u16string(module);
}

template <typename T>
void Release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Prints the HRESULT as eight hex digits, e.g. E_POINTER as "0x80004003".
std::string HexResult(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// Frees the kept modules that now allow it; returns how many stay.
int FreeUnused(State& state) {
    // The list is rebuilt; a module with no DllCanUnloadNow is never freed here.
    std::vector<KeptModule> still;
    for (const KeptModule& kept : state.kept) {
        if (kept.can_unload != nullptr && kept.can_unload() == S_OK) {
            FreeLibrary(kept.module);
        } else {
            still.push_back(kept);
        }
    }
    state.kept = std::move(still);
    return static_cast<int>(state.kept.size());
}

// Lets go of a client's module after a message: freed at once when it allows, else kept.
void Done(State& state, HINSTANCE module) {
    // Freed at once only when DllCanUnloadNow returns S_OK. Otherwise FreeUnused retries on the
    // next delivery or through FreeUnusedRuleClients.
    auto can_unload =
        reinterpret_cast<PFN_DllCanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
    if (can_unload != nullptr && can_unload() == S_OK) {
        FreeLibrary(module);
    } else {
        state.kept.push_back(KeptModule{module, can_unload});
    }
}

enum class Outcome { Skipped, NotClaimed, Claimed };

// Offers the message to one enabled client. On Skipped, `why` says what failed.
Outcome Offer(State& state, const Rule& rule, const std::u16string& from,
              const std::u16string& text, const SYSTEMTIME& received, std::string* why) {
    const std::string name = Utf16ToUtf8(rule.clsid_text);
    CLSID clsid{};
    // The class id and its registration are checked before anything is loaded. After LoadLibraryW,
    // every path either frees the module or passes it to Done.
    if (CLSIDFromString(rule.clsid_text.c_str(), &clsid) != S_OK) {
        *why = "rule client \"" + name + "\": not a class id";
        return Outcome::Skipped;
    }
    const std::u16string module_name = ServerModule(rule.clsid_text);
    if (module_name.empty()) {
        *why = "rule client " + name + ": no InprocServer32 module registered";
        return Outcome::Skipped;
    }
    HINSTANCE module = LoadLibraryW(module_name.c_str());
    if (module == nullptr) {
        *why = "rule client " + name + ": cannot load " + Utf16ToUtf8(module_name) + " (error " +
               std::to_string(GetLastError()) + ")";
        return Outcome::Skipped;
    }
    auto get_class =
        reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    if (get_class == nullptr) {
        *why = "rule client " + name + ": " + Utf16ToUtf8(module_name) +
               " does not export DllGetClassObject";
        // No object was created from the module yet, so it is freed at once.
        FreeLibrary(module);
        return Outcome::Skipped;
    }
    IClassFactory* factory = nullptr;
    IMailRuleClient* client = nullptr;
    HRESULT hr = get_class(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr) && factory != nullptr) {
        hr = factory->CreateInstance(nullptr, IID_IMailRuleClient,
                                     reinterpret_cast<void**>(&client));
    }
    // The factory is dropped right after CreateInstance; the client object is all that is used
    // afterwards.
    Release(factory);
    if (FAILED(hr) || client == nullptr) {
        *why = "rule client " + name + ": cannot create the client (" +
               HexResult(FAILED(hr) ? hr : E_POINTER) + ")";
        Release(client);
        Done(state, module);
        return Outcome::Skipped;
    }
    MRCHANDLED handled = MRC_NOT_HANDLED;
    hr = client->ProcessMessage(from.c_str(), text.c_str(), &received, &handled);
    // The client is released before Done, so DllCanUnloadNow is asked after its object is gone.
    Release(client);
    Done(state, module);
    if (FAILED(hr)) {
        *why = "rule client " + name + ": ProcessMessage failed (" + HexResult(hr) + ")";
        return Outcome::Skipped;
    }
    // Only MRC_HANDLED_DONTCONTINUE stops delivery; any other answer lets later rules and the
    // inbox list see the message.
    return handled == MRC_HANDLED_DONTCONTINUE ? Outcome::Claimed : Outcome::NotClaimed;
}

}  // namespace

std::expected<Delivery, std::string> DeliverIncoming(std::u16string_view from,
                                                     std::u16string_view text) {
    // Input is validated before the lock is taken, so bad input never touches modules or the
    // registry.
    if (from.empty()) {
        return std::unexpected("an incoming message needs a sender");
    }
    if (from.find(u'\0') != std::u16string_view::npos ||
        text.find(u'\0') != std::u16string_view::npos) {
        return std::unexpected("an incoming message cannot hold a zero character");
    }
    // One unit is kept for the terminating zero, so the longest sender accepted is
    // SMS_MAX_ADDRESS_LENGTH - 1 characters.
    if (from.size() >= SMS_MAX_ADDRESS_LENGTH) {
        return std::unexpected("the sender's address is longer than " +
                               std::to_string(SMS_MAX_ADDRESS_LENGTH - 1) + " characters");
    }
    // The limit is in bytes of UTF-16 text with no room for a terminator; e.g. if the limit were
    // 280 bytes, 140 characters would pass and 141 would not.
    if (text.size() * sizeof(WCHAR) > SMS_MAX_MESSAGE_DATA) {
        return std::unexpected("the message is longer than " +
                               std::to_string(SMS_MAX_MESSAGE_DATA / sizeof(WCHAR)) +
                               " characters");
    }

    State& state = TheState();
    std::lock_guard one_at_a_time(state.mutex);
    // Modules that now allow it are freed before more are loaded.
    FreeUnused(state);

    const std::int64_t now_ms = clock::DeviceNowMs();
    // One timestamp is shared by every client and by the inbox entry.
    const SYSTEMTIME received = clock::ToSystemTime(now_ms, false);
    const std::u16string sender(from);
    const std::u16string body(text);

    Delivery delivery;
    // The rules are read again for each message, so registry changes apply to the next delivery.
    for (const Rule& rule : ReadRules()) {
        if (rule.type != REG_DWORD || rule.bytes != sizeof(DWORD)) {
            delivery.skipped.push_back("rule client " + Utf16ToUtf8(rule.clsid_text) +
                                       ": its Rules value is not a REG_DWORD");
            AppendDeviceLog("Inbox: " + delivery.skipped.back());
            continue;
        }
        // A disabled rule is skipped without a log entry, unlike a malformed one.
        if (rule.enabled != kInboxRuleEnabled) {
            continue;
        }
        std::string why;
        const Outcome outcome = Offer(state, rule, sender, body, received, &why);
        if (outcome == Outcome::Skipped) {
            delivery.skipped.push_back(why);
            AppendDeviceLog("Inbox: " + why);
        } else if (outcome == Outcome::Claimed) {
            delivery.claimed_by = rule.clsid_text;
            // A claimed message is not added to the inbox list, so inbox_id keeps its default.
            return delivery;
        }
    }
    auto id = AddToInbox(now_ms, sender, body);
    if (!id) {
        return std::unexpected(id.error());
    }
    delivery.inbox_id = *id;
    return delivery;
}

// Returns how many rule-client modules are still loaded after the attempt.
int FreeUnusedRuleClients() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return FreeUnused(state);
}

}  // namespace platform::inbox
