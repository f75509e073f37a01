// LoadLibraryW, GetProcAddress, FreeLibrary and DllMain on modules built by handheld_module.
#include <gtest/gtest.h>

#include <algorithm>

#include "elf_symbols.h"
#include "kernel_test_support.h"
#include "platform/module.h"
#include "platform/host/resources.h"

namespace {

// A value no call sets. It is set before each call, so the error check shows that the call itself
// set the code.
constexpr DWORD kSentinelError = 0xDEADBEEF;

class ModuleTest : public kernel_test::DeviceTest {
  protected:
    // The module lines of the debugger output, in order.
    std::vector<std::string> ModuleEvents() {
        std::vector<std::string> events;
        for (const auto& line : LogLines()) {
            // Keeps everything from "module " on, so the log's prefix does not matter. Any other
            // line containing "module " would be caught too.
            const auto at = line.find("module ");
            if (at != std::string::npos)
                events.push_back(line.substr(at));
        }
        return events;
    }
};

template <typename T>
T Proc(HINSTANCE module, const char* name) {
    // GetProcAddress gives an untyped pointer, so the caller names the function type it expects.
    return reinterpret_cast<T>(GetProcAddress(module, name));
}

TEST_F(ModuleTest, DllMainSeesAttachOnFirstLoadAndDetachOnLastFree) {
    HINSTANCE a = LoadLibraryW(u"kernel_module_a.dll");
    ASSERT_NE(a, nullptr) << GetLastError();
    HINSTANCE b = LoadLibraryW(u"kernel_module_b");  // ".dll" is implied
    ASSERT_NE(b, nullptr) << GetLastError();
    EXPECT_NE(a, b);
    // The name match ignores case and returns the same handle, adding one reference rather than
    // loading a second copy.
    EXPECT_EQ(LoadLibraryW(u"KERNEL_MODULE_A.DLL"), a);  // same module, one more reference
    EXPECT_EQ(GetModuleHandleW(u"kernel_module_a.dll"), a);
    EXPECT_EQ(GetModuleHandleW(u"kernel_module_a"), a);

    // DllMain got the instance LoadLibraryW returns.
    auto attached = Proc<HINSTANCE (*)()>(a, "AttachedInstance");
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(attached(), a);

    // a holds two references here, so this free drops one, the module stays loaded, and DllMain
    // sees no detach yet.
    EXPECT_TRUE(FreeLibrary(a));  // still loaded
    EXPECT_EQ(GetModuleHandleW(u"kernel_module_a.dll"), a);
    EXPECT_TRUE(FreeLibrary(b));
    EXPECT_TRUE(FreeLibrary(a));
    SetLastError(kSentinelError);
    // The third FreeLibrary of a fails, because the handle died with the second one.
    EXPECT_FALSE(FreeLibrary(a));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(kSentinelError);
    EXPECT_EQ(GetModuleHandleW(u"kernel_module_a.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // The static object's constructor runs before module a's attach, and the detaches follow the
    // order of the last frees: b, then a.
    const std::vector<std::string> expected{
        "module a: constructed", "module a: attach", "module b: attach",
        "module b: detach",      "module a: detach",
    };
    EXPECT_EQ(ModuleEvents(), expected);
}

TEST_F(ModuleTest, OnlyTheNamedExportsAreFound) {
    HINSTANCE a = LoadLibraryW(u"kernel_module_a.dll");
    ASSERT_NE(a, nullptr);
    auto answer = Proc<int (*)()>(a, "Answer");
    ASSERT_NE(answer, nullptr);
    // Module a computes it as 40 + 7 - 5.
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddressW(a, u"Answer")),
              reinterpret_cast<void*>(answer));
    // None of these is exported: Hidden is left off the version script's list, DllMain and
    // NotExported are not exported, LoadLibraryW is the platform's, and an empty name matches
    // nothing.
    for (const char* name : {"Hidden", "DllMain", "NotExported", "LoadLibraryW", ""}) {
        SCOPED_TRACE(name);
        SetLastError(kSentinelError);
        EXPECT_EQ(GetProcAddress(a, name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    // A small integer in place of a name is not found either.
    EXPECT_EQ(GetProcAddress(a, reinterpret_cast<LPCSTR>(1)), nullptr);
    SetLastError(kSentinelError);
    int local = 0;
    // An address that is no module handle is refused with ERROR_INVALID_HANDLE.
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HINSTANCE>(&local), "Answer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(FreeLibrary(a));
}

TEST_F(ModuleTest, ExportedSymbolListsAreExactlyTheContracts) {
    const struct {
        const char* file;
        std::vector<std::string> exports;
    } cases[] = {
        {"kernel_module_a.dll", {"AttachedInstance", "Answer"}},
        {"kernel_module_b.dll", {"Answer"}},
        {"kernel_module_refuses.dll", {"Answer"}},
        {"kernel_module_plain.dll", {"Answer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto found =
            platform::elf::ExportedSymbols(std::filesystem::path(KERNEL_PROGRAM_DIR) / c.file);
        ASSERT_TRUE(found.has_value()) << found.error();
        auto expected = c.exports;
        std::ranges::sort(expected);
        EXPECT_EQ(*found, expected);
    }
    // The reader refuses what is no ELF file rather than misreading it.
    const unsigned char junk[] = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
    // Eight bytes that begin like an ELF header and then stop must give an error, not an empty
    // list.
    EXPECT_FALSE(platform::elf::ExportedSymbols(junk).has_value());
}

TEST_F(ModuleTest, EachModuleFindsItsOwnResources) {
    HINSTANCE a = LoadLibraryW(u"kernel_module_a.dll");
    ASSERT_NE(a, nullptr);
    WCHAR text[64] = {};
    // 18 is the length in characters of "string of module a", without the terminator.
    EXPECT_EQ(LoadStringW(a, 1, text, 64), 18);
    EXPECT_EQ(std::u16string(text), u"string of module a");
    // Not the program's, nor a module's without resources.
    SetLastError(kSentinelError);
    // A null instance looks in the program, not in module a, and finds no string 1.
    EXPECT_EQ(LoadStringW(nullptr, 1, text, 64), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    HINSTANCE plain = LoadLibraryW(u"kernel_module_plain.dll");
    ASSERT_NE(plain, nullptr);
    // A module without resources still loads, and its export still runs.
    EXPECT_EQ(FindResourceW(plain, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(Proc<int (*)()>(plain, "Answer")(), 4);
    EXPECT_TRUE(FreeLibrary(plain));
    EXPECT_TRUE(FreeLibrary(a));
    // Gone with the module.
    SetLastError(kSentinelError);
    // After the last FreeLibrary, the old handle finds nothing.
    EXPECT_EQ(FindResourceW(a, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(ModuleTest, LoadFailures) {
    const struct {
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {u"nothere.dll", ERROR_MOD_NOT_FOUND},
        {u"kernel_module_refuses.dll", ERROR_DLL_INIT_FAILED},
        {u"", ERROR_INVALID_PARAMETER},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SetLastError(kSentinelError);
        // Each failure returns null with its own error: a missing file, a DllMain that returns
        // FALSE, and an empty or null name.
        EXPECT_EQ(LoadLibraryW(c.name), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // A module whose DllMain refused the attach is not left loaded.
    EXPECT_EQ(GetModuleHandleW(u"kernel_module_refuses.dll"), nullptr);
}

}  // namespace
