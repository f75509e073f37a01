/*
 * Keeps a process-wide map from handle values to shared kernel objects behind one mutex, and
 * builds WaitForSingleObject and CloseHandle on it.
 */
#include "handles.h"

#include <map>
#include <mutex>

#include "platform/host/process.h"

namespace platform::kernel {
namespace {

struct Table {
    std::mutex mutex;
    std::map<ULONG_PTR, std::shared_ptr<KernelObject>> objects;
    // Values go 0x1000, 0x1004, 0x1008 and so on and are never reused, so a closed handle cannot
    // name a later object; none is ever null.
    ULONG_PTR next = 0x1000;
};

Table& TheTable() {
    static Table* table = new Table;  // handles may be closed from static destructors
    return *table;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<KernelObject> object) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    const ULONG_PTR value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> FindHandle(HANDLE handle) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle) {
    // Declared before the lock_guard so it is destroyed after the lock is released; the object's
    // destructor, which can close files or start threads, then runs without the table locked.
    std::shared_ptr<KernelObject> last;  // destroyed outside the lock
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == table.objects.end()) {
        return false;
    }
    last = std::move(it->second);
    table.objects.erase(it);
    return true;
}

}  // namespace platform::kernel

using namespace platform::kernel;

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    auto found = FindHandle(object);
    if (!found) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The returned shared_ptr keeps the object alive through the wait even if another thread
    // closes the handle meanwhile, and the table lock is not held while waiting.
    return found->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE object) {
    if (!RemoveHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
