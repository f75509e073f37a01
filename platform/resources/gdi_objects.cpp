/*
 * Keeps a process-wide table of objects keyed by handles that are the objects' own addresses,
 * under one mutex. Adding takes ownership; a found pointer stays valid only until removal destroys
 * the object. Removing an object that reports itself not deletable returns true but keeps it.
 */
#include <map>
#include <mutex>

#include "platform/host/gdi_object.h"

namespace platform {
namespace {

struct Table {
    std::mutex mutex;
    std::map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

HGDIOBJ AddGdiObject(std::unique_ptr<GdiObject> object) {
    if (!object)
        return nullptr;
    HGDIOBJ handle = object.get();
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.objects.emplace(handle, std::move(object));
    return handle;
}

GdiObject* FindGdiObject(HGDIOBJ handle) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(handle);
    return it == table.objects.end() ? nullptr : it->second.get();
}

bool RemoveGdiObject(HGDIOBJ handle) {
    // Declared outside the locked block so that the object is destroyed after the mutex is
    // released.
    std::unique_ptr<GdiObject> doomed;
    Table& table = TheTable();
    {
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(handle);
        if (it == table.objects.end())
            return false;
        if (!it->second->Deletable())
            return true;
        doomed = std::move(it->second);
        table.objects.erase(it);
    }
    return true;
}

std::size_t GdiObjectCount() {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.objects.size();
}

}  // namespace platform
