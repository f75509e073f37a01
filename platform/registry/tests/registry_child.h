// What the multi-process tests and their child process agree on.
#pragma once

#include <string>

namespace registry_test {

// The bytes a writer stores under `name`: derived from the name, so a reader can check them
// without being told, and long enough to span a few sectors of the log together.
inline std::string ExpectedData(const std::string& name) {
    std::string data = name + ":";
    while (data.size() < 96) {
        data += name;
    }
    return data.substr(0, 96);
}

}  // namespace registry_test
