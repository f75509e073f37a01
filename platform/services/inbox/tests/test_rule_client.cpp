/*
 * Implements the two test rule classes as an in-process COM server. DllGetClassObject hands out a
 * class factory for A or B, the factory creates clients of the same letter, and each client logs
 * the call and answers by the directives for its letter. Live objects, server locks and the hold
 * flag are counted in module globals that DllCanUnloadNow checks, and that is how the tests
 * observe unloading.
 */
#include "test_rule_client.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/host/com_object.h"
#include "platform/host/device_root.h"
#include "platform/host/inbox.h"
#include "platform/module.h"
#include "platform/host/strings.h"

namespace {

// Live Client and Factory objects; any nonzero count keeps DllCanUnloadNow at S_FALSE.
std::atomic<int> objects{0};
std::atomic<int> locks{0};
std::atomic<bool> held{false};

void Record(char name, LPCWSTR from, LPCWSTR text, const SYSTEMTIME* received) {
    // Stays "-" when no arrival time is passed.
    char stamp[64] = "-";
    if (received != nullptr) {
        std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02u", received->wYear,
                      received->wMonth, received->wDay, received->wHour, received->wMinute,
                      received->wSecond);
    }
    std::ofstream out(platform::DeviceRoot() / kTestRuleCallsFile, std::ios::app);
    out << name << '|' << platform::Utf16ToUtf8(from) << '|' << platform::Utf16ToUtf8(text) << '|'
        << stamp << '\n';
}

class Client final : public platform::ComObject<IMailRuleClient, IID_IMailRuleClient> {
  public:
    explicit Client(char name) : name_(name) { ++objects; }
    ~Client() { --objects; }

    HRESULT ProcessMessage(LPCWSTR from, LPCWSTR text, const SYSTEMTIME* received,
                           MRCHANDLED* handled) override {
        // Logged before any directive is read, so a client that fails still appears in the call
        // file.
        Record(name_, from, text, received);
        const std::u16string message(text);
        // For class A the prefix is "A=", so only "A=..." words in the text affect it and
        // "B=claim" is ignored.
        const std::u16string prefix = std::u16string(1, static_cast<char16_t>(name_)) + u"=";
        auto says = [&](std::u16string_view word) {
            return message.find(prefix + std::u16string(word)) != std::u16string::npos;
        };
        if (says(u"hold"))
            held = true;
        if (says(u"release"))
            held = false;
        // Checked ahead of claim, so a text with both A=claim and A=fail fails, while hold and
        // release, checked earlier, still take effect.
        if (says(u"fail"))
            return E_FAIL;
        if (says(u"claim"))
            *handled = MRC_HANDLED_DONTCONTINUE;
        else if (says(u"continue"))
            *handled = MRC_HANDLED_CONTINUE;
        return S_OK;
    }

  private:
    char name_;
};

class Factory final : public platform::ComObject<IClassFactory, IID_IClassFactory> {
  public:
    explicit Factory(char name) : name_(name) { ++objects; }
    ~Factory() { --objects; }

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* client = new Client(name_);
        // The Release after QueryInterface leaves the returned pointer holding the client; when
        // QueryInterface fails, the client is dropped.
        const HRESULT hr = client->QueryInterface(iid, object);
        client->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        locks += lock ? 1 : -1;
        return S_OK;
    }

  private:
    char name_;
};

}  // namespace

extern "C" PLATFORM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    char name = 0;
    if (clsid == CLSID_TestRuleA)
        name = 'A';
    else if (clsid == CLSID_TestRuleB)
        name = 'B';
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new Factory(name);
    const HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

extern "C" PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
    return objects == 0 && locks == 0 && !held ? S_OK : S_FALSE;
}
