#include <sys/stat.h>

#include <string>
#include <vector>

#include "verbs.h"

int main(int argc, char** argv) {
    // Whatever the tool creates in a device root (the registry, logs, the root itself) is the
    // owner's alone: the registry keeps the password in a reversible form.
    umask(077);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return handheld::RunTool(args);
}
