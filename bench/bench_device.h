// A device for the benchmarks, driven through the handheld tool as a script drives one: a
// temporary root on the device's fake clock, booted on a free port, with the suite installed and
// set up by its first run when asked, stopped and removed at the end.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

class Device {
  public:
    enum class Setup { kBare, kSuite };

    // Aborts when the device does not come up: a benchmark cannot go on without it.
    explicit Device(Setup setup);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // `handheld --root ROOT ARGS...`, started and reaped; its exit code.
    int Tool(std::vector<std::string> args) const;

    const std::filesystem::path& root() const { return root_; }
    // The port of the device's page and API.
    int port() const { return port_; }

  private:
    std::filesystem::path root_;
    int port_ = 0;
};

}  // namespace bench
