// The host side of platform/debug.h: what the device, its tools and tests reach beyond the
// handheld's own API.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/debug.h"

namespace platform {

// The text DebugCheckFailed writes.
std::u16string DebugCheckText(LPCWSTR module, LPCWSTR file, int line);

// While alive, hands every text OutputDebugStringW writes on the constructing thread to `watcher`
// too (the device log still gets it), so that a host calling device code on a thread of its own
// (the SMS centre offering a message to the rule clients) can tell what that code said.
// Watches nest; the innermost one sees.
class ScopedDebugOutputWatch {
  public:
    explicit ScopedDebugOutputWatch(std::function<void(std::string_view)> watcher);
    ~ScopedDebugOutputWatch();
    ScopedDebugOutputWatch(const ScopedDebugOutputWatch&) = delete;
    ScopedDebugOutputWatch& operator=(const ScopedDebugOutputWatch&) = delete;

  private:
    std::function<void(std::string_view)> watcher_;
    const std::function<void(std::string_view)>* outer_;
};

}  // namespace platform
