// A second process for the multi-process registry tests. Each mode reports on stdout, one line
// per event, and exits 0 only when every registry call it made succeeded.
//
//   registry_child writer PREFIX        write PREFIX-0, PREFIX-1 ... under HKLM\Crash, flushing
//                                       each and printing its name once the flush returned;
//                                       runs until killed
//   registry_child mixer ID COUNT PROCS write COUNT values pID-i under HKLM\Shared while reading
//                                       the values of the other PROCS-1 mixers
//   registry_child echo                 keep HKLM\Echo open; for each number n read from stdin,
//                                       check that Ping holds n, store n+1 in Pong, print "n"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "registry_child.h"

namespace {

using registry_test::ExpectedData;

void Report(const std::string& line) {
    const std::string text = line + "\n";
    // Straight to the pipe: the line must be out before the next write starts.
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::exit(3);
    }
}

int Fail(const std::string& what, LONG rc) {
    std::cerr << "registry_child: " << what << " failed with " << rc << "\n";
    return 1;
}

LONG WriteValue(LPCWSTR key_path, const std::string& name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, KEY_WRITE, &key);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    const std::u16string wide = platform::Utf8ToUtf16(name);
    const std::string data = ExpectedData(name);
    rc =
        RegSetValueExW(key, wide.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    if (rc == ERROR_SUCCESS) {
        rc = RegFlushKey(key);
    }
    const LONG closed = RegCloseKey(key);
    return rc != ERROR_SUCCESS ? rc : closed;
}

// ERROR_SUCCESS when the value holds what its writer writes, ERROR_FILE_NOT_FOUND when it is not
// there yet, another code on any fault (ERROR_INVALID_DATA for wrong contents).
LONG CheckValue(LPCWSTR key_path, const std::string& name) {
    HKEY key = nullptr;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key);
    if (rc != ERROR_SUCCESS) {
        return rc;
    }
    char buffer[128];
    DWORD size = sizeof buffer, type = 0;
    const std::u16string wide = platform::Utf8ToUtf16(name);
    rc =
        RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc == ERROR_SUCCESS &&
        (type != REG_BINARY || std::string(buffer, size) != ExpectedData(name))) {
        return 13;  // ERROR_INVALID_DATA
    }
    return rc;
}

int Writer(const std::string& prefix) {
    HKEY key = nullptr;
    if (LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Crash", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        rc != ERROR_SUCCESS) {
        return Fail("create", rc);
    }
    RegCloseKey(key);
    for (int i = 0;; ++i) {
        const std::string name = prefix + "-" + std::to_string(i);
        if (LONG rc = WriteValue(u"Crash", name); rc != ERROR_SUCCESS) {
            return Fail("write " + name, rc);
        }
        Report(name);
    }
}

int Mixer(int id, int count, int procs) {
    HKEY key = nullptr;
    if (LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
        rc != ERROR_SUCCESS) {
        return Fail("create", rc);
    }
    RegCloseKey(key);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const std::string own = "p" + std::to_string(id) + "-" + std::to_string(i);
        if (LONG rc = WriteValue(u"Shared", own); rc != ERROR_SUCCESS) {
            failures += Fail("write " + own, rc);
        }
        if (LONG rc = CheckValue(u"Shared", own); rc != ERROR_SUCCESS) {
            failures += Fail("read back " + own, rc);
        }
        const int other = (id + 1 + i % (procs - 1)) % procs;
        const std::string theirs = "p" + std::to_string(other) + "-" + std::to_string(i);
        if (LONG rc = CheckValue(u"Shared", theirs);
            rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) {
            failures += Fail("read " + theirs, rc);
        }
    }
    Report("done " + std::to_string(failures));
    return failures == 0 ? 0 : 1;
}

int Echo() {
    HKEY key = nullptr;
    if (LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Echo", 0, KEY_ALL_ACCESS, &key);
        rc != ERROR_SUCCESS) {
        return Fail("open", rc);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const DWORD n = static_cast<DWORD>(std::stoul(line));
        DWORD ping = 0, size = sizeof ping;
        LONG rc =
            RegQueryValueExW(key, u"Ping", nullptr, nullptr, reinterpret_cast<BYTE*>(&ping), &size);
        if (rc != ERROR_SUCCESS || ping != n) {
            return Fail("ping " + line + " read " + std::to_string(ping), rc);
        }
        const DWORD pong = n + 1;
        rc = RegSetValueExW(key, u"Pong", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pong), 4);
        if (rc != ERROR_SUCCESS) {
            return Fail("pong", rc);
        }
        Report(line);
    }
    return RegCloseKey(key) == ERROR_SUCCESS ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "writer" && argc == 3) {
        return Writer(argv[2]);
    }
    if (mode == "mixer" && argc == 5) {
        return Mixer(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "echo" && argc == 2) {
        return Echo();
    }
    std::cerr << "usage: registry_child writer PREFIX | mixer ID COUNT PROCS | echo\n";
    return 2;
}
