/*
 * Maps each loaded image, identified by the base address it is mapped at, to its entry point and
 * parsed resources, all in one mutex-guarded table. A ModuleImage registers its image when built
 * and erases it when destroyed. Lookups treat a null module as the program. Entries are held by
 * unique_ptr, so returned entry pointers stay valid while the image stays registered.
 */
#include "image_table.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

namespace platform::images {
namespace {

struct Table {
    std::mutex mutex;
    std::map<HINSTANCE, ImageInfo> images;
};

// Never destroyed: images unregister from their own static destructors, which may run after
// this library's would.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

}  // namespace

// Asks dladdr for the base of the object containing the address; the result is null for a null
// address or one in no loaded object.
HINSTANCE InstanceOf(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) {
        return nullptr;
    }
    return static_cast<HINSTANCE>(info.dli_fbase);
}

HINSTANCE ProgramInstance() {
    // Computed on the first call; later calls return the cached handle.
    static const HINSTANCE program = [] {
        HINSTANCE found = nullptr;
        // The first object dl_iterate_phdr reports is the program.
        dl_iterate_phdr(
            [](dl_phdr_info* info, std::size_t, void* out) -> int {
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                        // A segment's runtime address is the load offset plus its virtual address;
                        // InstanceOf then maps that address to its object's base.
                        const auto at = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                        *static_cast<HINSTANCE*>(out) = InstanceOf(reinterpret_cast<void*>(at));
                        break;
                    }
                }
                // Returning 1 stops dl_iterate_phdr after the first object it reports.
                return 1;
            },
            &found);
        return found;
    }();
    return program;
}

DllEntryPoint EntryPointOf(HINSTANCE instance) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.images.find(instance);
    return it == table.images.end() ? nullptr : it->second.entry;
}

std::expected<const resources::ResourceEntry*, DWORD> FindEntry(HINSTANCE module, LPCWSTR type,
                                                                LPCWSTR name) {
    if (module == nullptr) {
        module = ProgramInstance();
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.images.find(module);
    if (it == table.images.end() || !it->second.has_resources) {
        return std::unexpected(static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    }
    bool type_seen = false;
    // Entries are scanned in stored order, and the first one matching both names wins. The error
    // code tells a missing type apart from a missing name under a type that exists.
    for (const auto& entry : it->second.resources) {
        if (resources::NameMatches(entry->type, type)) {
            type_seen = true;
            if (resources::NameMatches(entry->name, name)) {
                return entry.get();
            }
        }
    }
    return std::unexpected(static_cast<DWORD>(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND
                                                        : ERROR_RESOURCE_TYPE_NOT_FOUND));
}

// Matches only an entry whose data begins exactly at data, as handed out for that entry; a pointer
// into the middle of the data matches nothing.
const resources::ResourceEntry* EntryAt(HINSTANCE module, LPCWSTR type, const void* data) {
    if (module == nullptr) {
        module = ProgramInstance();
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.images.find(module);
    if (it == table.images.end() || data == nullptr) {
        return nullptr;
    }
    for (const auto& entry : it->second.resources) {
        if (entry->data.data() == data && resources::NameMatches(entry->type, type)) {
            return entry.get();
        }
    }
    return nullptr;
}

bool IsKnownEntry(HINSTANCE module, const void* entry) {
    if (module == nullptr) {
        module = ProgramInstance();
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    auto it = table.images.find(module);
    if (it == table.images.end()) {
        return false;
    }
    return std::ranges::any_of(it->second.resources,
                               [&](const auto& e) { return e.get() == entry; });
}

}  // namespace platform::images

namespace platform {

// instance_ is the image containing this object, so a ModuleImage defined in an image registers
// that image. Because operator[] reuses an existing record, a later construction with a null entry
// keeps the earlier entry point.
ModuleImage::ModuleImage(const unsigned char* resources, std::size_t size, DllEntryPoint entry)
    : instance_(images::InstanceOf(this)) {
    auto& table = images::TheTable();
    std::lock_guard lock(table.mutex);
    images::ImageInfo& info = table.images[instance_];
    info.instance = instance_;
    if (entry != nullptr) {
        info.entry = entry;
    }
    if (resources == nullptr) {
        return;
    }
    // Set before parsing, so damaged resources leave an image with none, and FindEntry then
    // reports the type not found rather than missing resource data.
    info.has_resources = true;
    auto parsed = resources::ParseRes({reinterpret_cast<const std::byte*>(resources), size});
    if (!parsed) {
        // A build fault, not a user error: say so once and carry on without resources.
        std::fprintf(stderr, "platform: the embedded resources of an image are damaged\n");
        return;
    }
    for (auto& e : *parsed) {
        info.resources.push_back(std::make_unique<resources::ResourceEntry>(std::move(e)));
    }
}

// Erasing the record destroys its resource entries, so pointers that FindEntry or EntryAt returned
// for this image no longer hold.
ModuleImage::~ModuleImage() {
    auto& table = images::TheTable();
    std::lock_guard lock(table.mutex);
    table.images.erase(instance_);
}

}  // namespace platform
