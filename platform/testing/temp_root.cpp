/*
 * Creates a uniquely named temp directory as the device root on construction, and removes it and
 * its contents on destruction.
 */
#include "temp_root.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/host/device_root.h"

namespace platform::testing {

TempRoot::TempRoot() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "handheld-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX of the buffer in place, so pattern then holds the created path.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
    SetDeviceRoot(path_);
}

TempRoot::~TempRoot() {
    SetDeviceRoot({});
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace platform::testing
