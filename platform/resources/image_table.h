// The images (program and modules) loaded in this process, as their ModuleImage objects announced
// them: instance handle, parsed resources and entry point. Shared by resources and modules.
#pragma once

#include <memory>
#include <vector>

#include "platform/host/module_image.h"
#include "platform/host/resources.h"

namespace platform::images {

struct ImageInfo {
    HINSTANCE instance = nullptr;
    DllEntryPoint entry = nullptr;
    bool has_resources = false;
    // Stable addresses: an HRSRC points at one of these.
    std::vector<std::unique_ptr<resources::ResourceEntry>> resources;
};

// The instance handle of the image holding `address` (its load address), or null.
HINSTANCE InstanceOf(const void* address);
// The program's instance.
HINSTANCE ProgramInstance();
// The entry point the image announced, or null.
DllEntryPoint EntryPointOf(HINSTANCE instance);
// The resource of an image; null module means the program. Sets no last error.
std::expected<const resources::ResourceEntry*, DWORD> FindEntry(HINSTANCE module, LPCWSTR type,
                                                                LPCWSTR name);
// The resource of `type` of an image whose data begins at `data`, or null; null module means the
// program. A template handed over by address (DialogBoxIndirectParamW with a template from
// LockResource) is then known by its resource id and read within its size.
const resources::ResourceEntry* EntryAt(HINSTANCE module, LPCWSTR type, const void* data);
// Whether `entry` is a resource of a loaded image (guards HRSRC arguments).
bool IsKnownEntry(HINSTANCE module, const void* entry);

}  // namespace platform::images
