// The rule client object the Inbox creates through the module's class factory.
#pragma once

#include "platform/inbox.h"

namespace sms_qz {

// {3AB4C10E-673C-494c-98A2-CC2E91A48115}, registered by the configuration program's first run.
inline constexpr CLSID CLSID_SmsQzRule = {
    0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x15}};

// A private interface of the rule client: lets a test wait for the platform calls of the
// requests it accepted. {3AB4C10E-673C-494c-98A2-CC2E91A48116}
inline constexpr IID IID_IRemoteLockRequests = {
    0x3AB4C10E, 0x673C, 0x494C, {0x98, 0xA2, 0xCC, 0x2E, 0x91, 0xA4, 0x81, 0x16}};
struct IRemoteLockRequests : IUnknown {
    virtual HRESULT WaitForLockRequests() = 0;

  protected:
    ~IRemoteLockRequests() = default;
};

// The module's exports, also callable in process by tests.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT CanUnloadNow();

}  // namespace sms_qz
