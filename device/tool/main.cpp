#include <string>
#include <vector>

#include "verbs.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return handheld::RunTool(args);
}
