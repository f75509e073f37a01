// sms_qz.dll: the Inbox SMS rule client that turns a remote request into a lock.
#include "platform/module.h"
#include "rule_client.h"

extern "C" PLATFORM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    return sms_qz::GetClassObject(clsid, iid, object);
}

extern "C" PLATFORM_EXPORT HRESULT DllCanUnloadNow() {
    return sms_qz::CanUnloadNow();
}
