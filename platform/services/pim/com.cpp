// COM initialisation per thread, and the device's one in-process class.
#include "platform/host/pim.h"
#include "poom.h"

namespace {

// Per-thread count of successful CoInitializeEx calls, together with the threading model chosen by
// the first of them.
struct ThreadCom {
    int count = 0;
    DWORD model = COINIT_MULTITHREADED;
};
thread_local ThreadCom thread_com;

}  // namespace

HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init) {
    // Only the bits in 0xE are allowed. The model is taken from the COINIT_APARTMENTTHREADED bit
    // alone.
    if (reserved != nullptr || (co_init & ~DWORD{0xE}) != 0) {
        return E_INVALIDARG;
    }
    const DWORD model = co_init & COINIT_APARTMENTTHREADED;
    // Once initialised, a call with another model fails and is not counted. A matching call is
    // counted and returns S_FALSE, so it too needs its own CoUninitialize.
    if (thread_com.count > 0) {
        if (thread_com.model != model) {
            return RPC_E_CHANGED_MODE;
        }
        ++thread_com.count;
        return S_FALSE;
    }
    thread_com = {1, model};
    return S_OK;
}

void CoUninitialize() {
    // Extra calls at a count of zero are ignored.
    if (thread_com.count > 0) {
        --thread_com.count;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (thread_com.count == 0) {
        return CO_E_NOTINITIALIZED;
    }
    if (!(clsid == CLSID_Application) || (context & CLSCTX_INPROC_SERVER) == 0) {
        return REGDB_E_CLASSNOTREG;
    }
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    IUnknown* app = platform::pim::NewApplication();
    if (app == nullptr) {
        return E_OUTOFMEMORY;
    }
    // QueryInterface adds the caller's reference, and Release then drops the one NewApplication
    // gave, so the caller ends up holding the only reference.
    const HRESULT result = app->QueryInterface(iid, object);
    app->Release();
    return result;
}
