/*
 * Implements the COM objects the Inbox loads: a class factory from GetClassObject, and a rule
 * client. The rule client's ProcessMessage turns the arrival time into Unix milliseconds and hands
 * the message to HandleMessage. Both objects count themselves in a shared counter. That counter,
 * the server-lock count and the pending lock threads together decide CanUnloadNow. Each new object
 * starts with one reference, which its creator drops after QueryInterface, so a failed query
 * deletes the object.
 */
#include "rule_client.h"

#include <atomic>
#include <optional>
#include <string>

#include "lock_worker.h"
#include "platform/time.h"
#include "remote_request.h"

namespace sms_qz {
namespace {

// Milliseconds since 1970 UTC of a time read as UTC; nullopt for a time that does not exist.
std::optional<std::int64_t> UnixMs(const SYSTEMTIME& time) {
    FILETIME file_time;
    if (!SystemTimeToFileTime(&time, &file_time)) {
        return std::nullopt;
    }
    // FILETIME counts 100-ns intervals since 1601, so dividing by 10000 gives milliseconds.
    // Example: 1970-01-01 00:00 UTC is 116444736000000000 intervals, or 11644473600000 ms, so the
    // result is 0.
    const std::uint64_t intervals =
        (std::uint64_t{file_time.dwHighDateTime} << 32) | file_time.dwLowDateTime;
    constexpr std::int64_t kMsFrom1601To1970 = 11644473600000;
    return static_cast<std::int64_t>(intervals / 10000) - kMsFrom1601To1970;
}

std::int64_t NowMs() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    // If the clock cannot be converted, 0 ms is used as the arrival time.
    return UnixMs(now).value_or(0);
}

// Live objects and server locks: the module stays loaded while either is above zero.
std::atomic<int> objects{0};
std::atomic<int> locks{0};

class RuleClient final : public IMailRuleClient, public IRemoteLockRequests {
  public:
    RuleClient() { ++objects; }
    ~RuleClient() { --objects; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        // IUnknown is answered with the IMailRuleClient base, so every query for it returns the
        // same pointer.
        if (iid == IID_IUnknown || iid == IID_IMailRuleClient) {
            *object = static_cast<IMailRuleClient*>(this);
        } else if (iid == IID_IRemoteLockRequests) {
            *object = static_cast<IRemoteLockRequests*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT ProcessMessage(LPCWSTR from, LPCWSTR text, const SYSTEMTIME* received,
                           MRCHANDLED* handled) override {
        if (from == nullptr || text == nullptr || handled == nullptr)
            return E_POINTER;
        std::optional<std::int64_t> received_ms;
        // A missing or unconvertible arrival time falls back to the device clock at this moment.
        if (received != nullptr)
            received_ms = UnixMs(*received);
        // handled is set only for an accepted request; otherwise it is left as the caller gave it.
        // S_OK is returned either way, so a refused request is not an error.
        if (HandleMessage(from, text, received_ms.value_or(NowMs())))
            *handled = MRC_HANDLED_DONTCONTINUE;
        return S_OK;
    }

    HRESULT WaitForLockRequests() override {
        WaitForRemoteLocks();
        return S_OK;
    }

  private:
    // Starts at 1 for the creator's reference, which CreateInstance releases after QueryInterface.
    std::atomic<ULONG> refs_{1};
};

class Factory final : public IClassFactory {
  public:
    Factory() { ++objects; }
    ~Factory() { --objects; }

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* client = new (std::nothrow) RuleClient;
        if (client == nullptr)
            return E_OUTOFMEMORY;
        // If the query fails, the Release drops the count from 1 to 0 and deletes the client. If
        // it succeeds, the caller holds the only reference.
        const HRESULT hr = static_cast<IMailRuleClient*>(client)->QueryInterface(iid, object);
        static_cast<IMailRuleClient*>(client)->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        // Each LockServer(TRUE) is expected to be matched by a LockServer(FALSE) before the module
        // can unload.
        locks += lock ? 1 : -1;
        return S_OK;
    }

  private:
    std::atomic<ULONG> refs_{1};
};

}  // namespace

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!(clsid == CLSID_SmsQzRule))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) Factory;
    if (factory == nullptr)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

// Returns S_FALSE while any object, server lock or lock thread remains.
HRESULT CanUnloadNow() {
    // Checked last: RemoteLocksPending joins the threads that are done.
    return objects == 0 && locks == 0 && !RemoteLocksPending() ? S_OK : S_FALSE;
}

}  // namespace sms_qz
