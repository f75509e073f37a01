// IUnknown for the platform's own COM objects: one reference at birth, free-threaded counting,
// destruction when the last reference goes, and QueryInterface over the interface ids an object
// answers to (IUnknown always among them), each handing out the same Interface pointer.
#pragma once

#include <atomic>

#include "platform/pim.h"

namespace platform {

template <typename Interface, const GUID&... Iids>
class ComObject : public Interface {
  public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || ((iid == Iids) || ...)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    ComObject() = default;
    virtual ~ComObject() = default;

  private:
    std::atomic<ULONG> references_{1};
};

}  // namespace platform
