// How a program or module makes itself known to the platform.
//
// Every image built with handheld_program, handheld_module or handheld_embed_resources
// (cmake/Modules.cmake) holds one generated ModuleImage object. Its constructor runs while the
// image is loaded (before main, or inside dlopen) and tells the platform the image's embedded
// resources
// (.res bytes compiled by windres) and its DllMain, if it has one; its destructor withdraws them
// when the image is unloaded. The image's instance handle is its load address, as on the handheld.
#pragma once

#include <cstddef>

#include "platform/types.h"

// Defined by a module that wants process attach and detach; weak so that images without one link.
extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) __attribute__((weak));

namespace platform {

using DllEntryPoint = BOOL (*)(HINSTANCE, DWORD, LPVOID);

class ModuleImage {
  public:
    // `resources` points into the image itself (any address in it identifies the image).
    ModuleImage(const unsigned char* resources, std::size_t size, DllEntryPoint entry);
    ~ModuleImage();
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

  private:
    HINSTANCE instance_;
};

}  // namespace platform
