// The process's table of kernel object handles (processes, threads, mutexes). A HANDLE is a small
// number, never a pointer, so a stale or made-up handle is refused with ERROR_INVALID_HANDLE.
#pragma once

#include <memory>

#include "platform/types.h"

namespace platform::kernel {

class KernelObject {
  public:
    virtual ~KernelObject() = default;
    // WaitForSingleObject on this object.
    virtual DWORD Wait(DWORD milliseconds) = 0;
};

HANDLE AddHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> FindHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(FindHandle(handle));
}
// Drops the table's reference; the object dies with the last handle.
bool RemoveHandle(HANDLE handle);

}  // namespace platform::kernel
