// `handheld reg`: output formats, exit codes, and REGEDIT4 export and import.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/registry.h"
#include "regedit_format.h"
#include "temp_root.h"
#include "verbs.h"

namespace {

// What one in-process run of the tool gave: exit code, standard output and standard error.
struct Result {
    int code;
    std::string out;
    std::string err;
};

// Runs the tool in this process with both streams captured; the captures begin before the run and
// end after it, so nothing the tool prints reaches the test log.
Result Tool(const std::vector<std::string>& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = handheld::RunTool(args);
    Result result{code, testing::internal::GetCapturedStdout(),
                  testing::internal::GetCapturedStderr()};
    return result;
}

Result Reg(std::vector<std::string> args) {
    args.insert(args.begin(), "reg");
    return Tool(args);
}

// `reg` on the device in `device` instead of the current one.
Result RegIn(const std::filesystem::path& device, std::vector<std::string> args) {
    // --root and its directory go before "reg", so the call reads handheld --root DIR reg ARGS.
    args.insert(args.begin(), {"--root", device.string(), "reg"});
    return Tool(args);
}

std::string ReadFile(const std::filesystem::path& path) {
    // Binary mode keeps \r\n and every other byte as written; a file that cannot be opened reads
    // as empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

// The stored bytes, read with the registry calls.
std::vector<BYTE> Stored(HKEY root, LPCWSTR key_path, LPCWSTR name, DWORD* type = nullptr) {
    // A key or value that cannot be read gives the single byte 0xEE, which none of the expected
    // byte lists equals, so a failure cannot pass for data.
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {0xEE};
    }
    // A value larger than 1024 bytes does not fit, so the query fails and it reads as 0xEE too.
    std::vector<BYTE> data(1024);
    DWORD size = static_cast<DWORD>(data.size());
    const LONG rc = RegQueryValueExW(key, name, nullptr, type, data.data(), &size);
    RegCloseKey(key);
    // On success size holds the bytes actually stored, and the buffer is cut to them.
    data.resize(rc == ERROR_SUCCESS ? size : 0);
    return rc == ERROR_SUCCESS ? data : std::vector<BYTE>{0xEE};
}

class RegVerbTest : public ::testing::Test {
  protected:
    platform::testing::TempRoot root_;
};

TEST_F(RegVerbTest, SetThenGetPrintsTheDataAloneOnOneLine) {
    const std::string key = "HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General";
    struct Case {
        std::vector<std::string> set;  // after KEY VALUE
        std::string printed;
        std::vector<BYTE> stored;
    };
    // --bytes fixes the stored size: "no" in 10 bytes is its 4 UTF-16 bytes padded with 6 zeros;
    // the 12 characters of "By: Lock Now" take 24 bytes plus one odd zero for 25; "yes" in 6 has
    // no terminator; 0 stores nothing and prints an empty line. Without --bytes, "yes" gets a
    // two-byte terminator, 8 in all. A DWORD stored in other than 4 bytes prints as hex bytes, and
    // binary input may use spaces, commas or nothing between byte pairs.
    const Case cases[] = {
        {{"REG_SZ", "no", "--bytes", "10"}, "no\n", {'n', 0, 'o', 0, 0, 0, 0, 0, 0, 0}},
        {{"REG_SZ", "By: Lock Now", "--bytes=25"},
         "By: Lock Now\n",
         {'B', 0,   'y', 0,   ':', 0,   ' ', 0,   'L', 0,   'o', 0, 'c',
          0,   'k', 0,   ' ', 0,   'N', 0,   'o', 0,   'w', 0,   0}},
        {{"REG_SZ", "yes", "--bytes", "6"}, "yes\n", {'y', 0, 'e', 0, 's', 0}},
        {{"REG_SZ", "yes", "--bytes", "0"}, "\n", {}},
        {{"sz", "yes"}, "yes\n", {'y', 0, 'e', 0, 's', 0, 0, 0}},
        {{"REG_DWORD", "11"}, "11\n", {11, 0, 0, 0}},
        {{"REG_DWORD", "0xFFFFFFFF"}, "4294967295\n", {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"REG_DWORD", "1", "--bytes", "2"}, "01 00\n", {1, 0}},
        {{"REG_BINARY", "01 02,ff"}, "01 02 ff\n", {1, 2, 0xFF}},
        {{"REG_BINARY", "0a0b"}, "0a 0b\n", {0x0A, 0x0B}},
        {{"REG_MULTI_SZ", "6100 0000"}, "61 00 00 00\n", {0x61, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set[1]);
        std::vector<std::string> set = {"set", key, "Value"};
        set.insert(set.end(), c.set.begin(), c.set.end());
        const Result done = Reg(set);
        ASSERT_EQ(done.code, handheld::kExitOk) << done.err;
        // Set wrote "Value" and get asks for "VALUE": value names match without regard to case.
        const Result got = Reg({"get", key, "VALUE"});
        EXPECT_EQ(got.code, handheld::kExitOk) << got.err;
        EXPECT_EQ(got.out, c.printed);
        EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General", u"Value"),
                  c.stored);
    }
    // The default value, and the long root name.
    ASSERT_EQ(Reg({"set", "HKEY_CLASSES_ROOT\\CLSID\\{3AB4}\\InprocServer32", "@", "REG_SZ",
                   "sms_qz.dll"})
                  .code,
              handheld::kExitOk);
    // Get reaches the default value set as @ with an empty name, and HKCR with a lower-case path
    // finds the key that HKEY_CLASSES_ROOT and CLSID created.
    EXPECT_EQ(Reg({"get", "HKCR\\clsid\\{3ab4}\\InprocServer32", ""}).out, "sms_qz.dll\n");
}

TEST_F(RegVerbTest, DumpShowsNameTypeByteCountAndData) {
    ASSERT_EQ(Reg({"set", "HKLM\\A", "Text", "REG_SZ", "say \"hi\"", "--bytes", "20"}).code, 0);
    ASSERT_EQ(Reg({"set", "HKLM\\A", "@", "REG_DWORD", "7"}).code, 0);
    ASSERT_EQ(Reg({"set", "HKLM\\A\\B", "Bin", "REG_BINARY", "00 ff"}).code, 0);
    ASSERT_EQ(Reg({"set", "HKCU\\Other", "X", "REG_DWORD", "1"}).code, 0);
    // Dump is asked for HKLM\a but prints the key as set, HKLM\A, followed by its subkey; HKCU is
    // left out.
    const Result dump = Reg({"dump", "HKLM\\a"});
    EXPECT_EQ(dump.code, handheld::kExitOk);
    // Each key line is followed by its values, indented four spaces: the quoted name or @, the
    // type, the stored byte count and the data. Text keeps its escaped quotes and is shown
    // although its 20 bytes include padding; the values are not sorted by name, here coming in the
    // order they were set.
    EXPECT_EQ(dump.out,
              "HKLM\\A\n"
              "    \"Text\" REG_SZ 20 \"say \\\"hi\\\"\"\n"
              "    @ REG_DWORD 4 7\n"
              "HKLM\\A\\B\n"
              "    \"Bin\" REG_BINARY 2 00 ff\n");
    const Result all = Reg({"dump"});
    EXPECT_NE(all.out.find("HKCU\\Other\n    \"X\" REG_DWORD 4 1\n"), std::string::npos);
    EXPECT_NE(all.out.find("HKLM\\A\\B\n"), std::string::npos);
}

TEST_F(RegVerbTest, ExitCodesAndMessages) {
    ASSERT_EQ(Reg({"set", "HKLM\\Here", "V", "REG_SZ", "x"}).code, 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // part of the message
    };
    // Exit code 2 marks arguments refused as given, 1 a key or value the registry does not have or
    // cannot read or delete. 4294967296 is one past the largest DWORD, binary bytes need two hex
    // digits each, a doubled backslash leaves an empty key name, and the root itself cannot be
    // deleted.
    const Case cases[] = {
        {{}, 2, "usage: handheld [--root DIR] reg get KEY VALUE |"},
        {{"frobnicate"}, 2, "usage:"},
        {{"get", "HKLM\\Here"}, 2, "usage: handheld [--root DIR] reg get KEY VALUE"},
        {{"get", "HKXY\\Here", "V"}, 2, "usage:"},
        {{"get", "HKLM\\\\Here", "V"}, 2, "usage:"},
        {{"set", "HKLM\\Here", "V", "REG_SZ"}, 2, "reg set KEY VALUE TYPE DATA [--bytes N]"},
        {{"set", "HKLM\\Here", "V", "REG_FOO", "1"}, 2, "usage:"},
        {{"set", "HKLM\\Here", "V", "REG_DWORD", "4294967296"}, 2, "bad data for REG_DWORD"},
        {{"set", "HKLM\\Here", "V", "REG_DWORD", "-1"}, 2, "bad data"},
        {{"set", "HKLM\\Here", "V", "REG_BINARY", "0g"}, 2, "bad data"},
        {{"set", "HKLM\\Here", "V", "REG_BINARY", "1,2"}, 2, "bad data"},
        {{"set", "HKLM\\Here", "V", "REG_SZ", "x", "--bytes"}, 2, "usage:"},
        {{"set", "HKLM\\Here", "V", "REG_SZ", "x", "--bytes", "99999999999"}, 2, "usage:"},
        {{"delete"}, 2, "reg delete KEY [VALUE]"},
        {{"dump", "HKLM", "extra"}, 2, "reg dump [KEY]"},
        {{"export"}, 2, "reg export FILE [KEY]"},
        {{"import"}, 2, "reg import FILE"},
        {{"get", "HKLM\\Missing", "V"}, 1, "no such key HKLM\\Missing"},
        {{"get", "HKLM\\Here", "Missing"}, 1, "no value \"Missing\" in HKLM\\Here"},
        {{"get", "HKLM\\Here", "@"}, 1, "no value @"},
        {{"delete", "HKLM\\Missing"}, 1, "cannot delete HKLM\\Missing"},
        {{"delete", "HKLM\\Here", "Missing"}, 1, "cannot delete \"Missing\""},
        {{"delete", "HKLM"}, 1, "cannot be deleted"},
        {{"dump", "HKLM\\Missing"}, 1, "cannot read HKLM\\Missing"},
        {{"export", "out.reg", "HKLM\\Missing"}, 1, "cannot read HKLM\\Missing"},
        {{"import", "/nonexistent/file.reg"}, 1, "cannot read /nonexistent/file.reg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result result = Reg(c.args);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        // No refusal prints anything on standard output.
        EXPECT_EQ(result.out, "");
    }
    // None of that changed anything.
    EXPECT_EQ(Reg({"get", "HKLM\\Here", "V"}).out, "x\n");
    EXPECT_EQ(Reg({"delete", "HKLM\\Here", "V"}).code, 0);
    EXPECT_EQ(Reg({"get", "HKLM\\Here", "V"}).code, 1);
    // The key is deleted under the spelling HERE, so key paths too match without regard to case;
    // dump then finds nothing.
    EXPECT_EQ(Reg({"delete", "HKLM\\HERE"}).code, 0);
    EXPECT_EQ(Reg({"dump", "HKLM\\Here"}).code, 1);
}

TEST_F(RegVerbTest, ExportAndImportGiveBackEveryByte) {
    // The values cover padded, odd-length, unterminated and empty text, escapes and a non-ASCII
    // letter, a three-byte DWORD, 300 binary bytes from 600 hex digits, an empty REG_NONE, a
    // default value and a value on the root itself.
    const std::vector<std::vector<std::string>> sets = {
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "LockState", "REG_SZ", "no", "--bytes", "10"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "LockType", "REG_SZ", "By: Lock Now",
         "--bytes", "25"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "NoEnd", "REG_SZ", "yes", "--bytes", "6"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "Empty", "REG_SZ", "", "--bytes", "0"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "Plain", "REG_SZ", "back\\slash \"q\" ü"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "Uninstall", "REG_DWORD", "0"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\General", "Odd \"name\" \\", "REG_DWORD", "1", "--bytes",
         "3"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration", "Color", "REG_DWORD", "11"},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration", "Big", "REG_BINARY",
         std::string(600, 'a')},
        {"HKLM\\SOFTWARE\\Pelmora\\Tarvel\\Configuration", "Nothing", "REG_NONE", ""},
        {"HKCR\\CLSID\\{3AB4C10E}\\InprocServer32", "@", "REG_SZ", "sms_qz.dll", "--bytes", "30"},
        {"HKLM", "AtRoot", "REG_EXPAND_SZ", "%windir%"},
    };
    for (std::vector<std::string> set : sets) {
        set.insert(set.begin(), "set");
        ASSERT_EQ(Reg(set).code, 0) << testing::PrintToString(set);
    }
    // Setting and then deleting V leaves Deeper as a key with no values, which the export must
    // still list.
    ASSERT_EQ(Reg({"set", "HKLM\\SOFTWARE\\EmptyKey\\Deeper", "V", "REG_SZ", "x"}).code, 0);
    ASSERT_EQ(Reg({"delete", "HKLM\\SOFTWARE\\EmptyKey\\Deeper", "V"}).code, 0);

    const std::filesystem::path file = root_.path() / "backup.reg";
    const Result exported = Reg({"export", file.string()});
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string text = ReadFile(file);
    // The export writes \n line ends, while import also takes \r\n, as the next test shows.
    EXPECT_TRUE(text.starts_with("REGEDIT4\n"));
    // Backslash and quote are escaped in the file; ü goes out as its own bytes.
    EXPECT_NE(text.find("\"Plain\"=\"back\\\\slash \\\"q\\\" ü\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Uninstall\"=dword:00000000\n"), std::string::npos);
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\EmptyKey\\Deeper]\n"), std::string::npos);
    const std::string before = Reg({"dump"}).out;

    // A fresh device, filled from the file alone.
    const std::filesystem::path other = root_.path() / "other";
    ASSERT_EQ(handheld::RunTool(std::vector<std::string>{"--root", other.string(), "reg", "import",
                                                         file.string()}),
              0);
    EXPECT_EQ(Reg({"dump"}).out, before);
    const Result again = Reg({"export", "-"});
    // Exporting what was imported gives back the file text exactly, which also means the --bytes
    // sizes survived.
    EXPECT_EQ(again.out, text);
    DWORD type = 0;
    // The stored sizes are kept as well: 25 bytes for LockType and none for Empty, not sizes
    // worked out again from the text.
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General", u"LockType", &type)
                  .size(),
              25u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(Stored(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pelmora\\Tarvel\\General", u"Empty"),
              std::vector<BYTE>());
}

TEST_F(RegVerbTest, ImportDeletesKeysAndValuesAndRejectsBadFilesWhole) {
    ASSERT_EQ(Reg({"set", "HKLM\\Old\\Sub", "V", "REG_SZ", "x"}).code, 0);
    ASSERT_EQ(Reg({"set", "HKLM\\Keep", "Gone", "REG_SZ", "x"}).code, 0);
    ASSERT_EQ(Reg({"set", "HKLM\\Keep", "Stays", "REG_SZ", "x"}).code, 0);
    const std::filesystem::path file = root_.path() / "changes.reg";
    // The file uses \r\n, a blank line and a ; comment; [-KEY] removes Old together with Sub, a
    // missing NeverWas is not an error, "Gone"=- removes one value, and hex(4), type 4 being
    // REG_DWORD, continues on an indented line after a trailing backslash, giving 01 00 00 00,
    // which is 1.
    WriteFile(file,
              "REGEDIT4\r\n\r\n; a comment\r\n[-HKEY_LOCAL_MACHINE\\Old]\r\n[-HKLM\\NeverWas]\r\n"
              "[HKLM\\Keep]\r\n\"Gone\"=-\r\n\"New\"=hex(4):01,\\\r\n   00,00,00\r\n");
    const Result imported = Reg({"import", file.string()});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Reg({"dump", "HKLM\\Old"}).code, 1);
    EXPECT_EQ(Reg({"dump", "HKLM\\Keep"}).out,
              "HKLM\\Keep\n    \"Stays\" REG_SZ 4 \"x\"\n    \"New\" REG_DWORD 4 1\n");

    // This export is the yardstick: every rejected file below must leave it unchanged, even where
    // lines before the bad one were good.
    const std::string state = Reg({"export", "-"}).out;
    struct Case {
        std::string text;
        std::string err;
    };
    // Errors name the file and the 1-based line at fault. Nine hex digits are too many for dword:,
    // a continuation backslash with no next line is bad hex, an empty quoted name is refused in
    // favour of @, a root cannot be deleted, and values after [-KEY] have no key to go in.
    const Case cases[] = {
        {"", "changes.reg:1: the file must start with REGEDIT4"},
        {"Windows Registry Editor Version 5.00\n", ":1: the file must start with REGEDIT4"},
        {"REGEDIT4\n\"V\"=\"x\"\n", ":2: a value line must follow a [KEY] line"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=\"x\"\n[HKLM\\Keep\n", ":4: a key line is [KEY] or [-KEY]"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=\"x\"\n\"W\"=dword:123456789\n", ":4: dword:"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=hex:1,zz\n", ":3: bad hex bytes"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=hex:01,\\\n", ":3: bad hex bytes"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=\"open\n", ":3: unterminated string"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=text\n", ":3: unknown data"},
        {"REGEDIT4\n[HKLM\\Keep]\nV=\"x\"\n", ":3: a value line is"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"\"=\"x\"\n", ":3: the default value is written @"},
        {"REGEDIT4\n[HKLM\\Keep]\n\"V\"=\"x\"\n[HKEY_NOWHERE\\X]\n", ":4: bad key"},
        {"REGEDIT4\n[-HKLM]\n", ":2: bad key"},
        {"REGEDIT4\n[-HKLM\\Keep]\n\"V\"=\"x\"\n", ":3: a value line must follow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile(file, c.text);
        const Result result = Reg({"import", file.string()});
        EXPECT_EQ(result.code, handheld::kExitFailed);
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_EQ(Reg({"export", "-"}).out, state) << "a rejected file changed the registry";
    }
}

TEST_F(RegVerbTest, CheckReadsTheWholeFileAndSaysOk) {
    ASSERT_EQ(Reg({"set", "HKLM\\Here", "V", "REG_SZ", "x"}).code, 0);
    const Result checked = Reg({"check"});
    EXPECT_EQ(checked.code, 0);
    EXPECT_EQ(checked.out, "ok\n");
    EXPECT_EQ(checked.err, "");
    const Result extra = Reg({"check", "HKLM"});
    // check takes no arguments; an extra one is a usage error with code 2.
    EXPECT_EQ(extra.code, 2);
    EXPECT_NE(extra.err.find("reg check"), std::string::npos) << extra.err;
}

// A hive whose damage lies away from what is read: HKLM\A holds V = "x"; the long value of
// HKLM\B continues on pages of its own, and the first of them points to a page that does not
// exist.
std::filesystem::path HiveDamagedAwayFromA(const std::filesystem::path& root) {
    // A 100000-byte value cannot fit on one database page, so SQLite stores it on overflow pages,
    // which are what this function damages.
    EXPECT_EQ(Reg({"set", "HKLM\\A", "V", "REG_SZ", "x"}).code, 0);
    EXPECT_EQ(Reg({"set", "HKLM\\B", "Long", "REG_BINARY", "01", "--bytes", "100000"}).code, 0);
    // Everything into the file itself, then the file copied to a device of its own.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(platform::registry::HivePath().c_str(), &db), SQLITE_OK);
    // The TRUNCATE checkpoint moves everything in the write-ahead log into the main file, so the
    // copy made below holds the value and its pages.
    EXPECT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_int64 page = 0, page_size = 0;
    sqlite3_stmt* query = nullptr;
    // The dbstat table lists each page with the table it belongs to and its kind; this takes the
    // lowest-numbered overflow page of vals and the page size. With no such row, page stays 0 and
    // the EXPECT_GT below fails.
    sqlite3_prepare_v2(db,
                       "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                       "WHERE name = 'vals' AND pagetype = 'overflow' ORDER BY pageno LIMIT 1",
                       -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) {
        page = sqlite3_column_int64(query, 0);
        page_size = sqlite3_column_int64(query, 1);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    EXPECT_GT(page, 0);

    const std::filesystem::path device = root / "damaged";
    std::filesystem::create_directories(device);
    std::filesystem::copy_file(platform::registry::HivePath(), device / "registry.db");
    std::fstream file(device / "registry.db", std::ios::in | std::ios::out | std::ios::binary);
    // Pages are numbered from 1, so page 5 with 4096-byte pages starts at byte 16384.
    file.seekp((page - 1) * page_size);
    // Only the copy is changed; the working hive stays whole.
    file.write("\x7f\xff\xff\xff", 4);  // the next page of the chain
    return device;
}

TEST_F(RegVerbTest, OrdinaryVerbsDoNotReadTheWholeFileCheckDoes) {
    const std::filesystem::path device = HiveDamagedAwayFromA(root_.path());
    const std::string db = (device / "registry.db").string();
    // Reading HKLM\A never follows B's overflow chain, so get still succeeds; check walks the
    // whole file and reports the path followed by ": damaged".
    const Result got = RegIn(device, {"get", "HKLM\\A", "V"});
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(got.out, "x\n");
    const Result checked = RegIn(device, {"check"});
    EXPECT_EQ(checked.code, handheld::kExitFailed);
    EXPECT_EQ(checked.out, "");
    EXPECT_NE(checked.err.find(db + ": damaged"), std::string::npos) << checked.err;
}

TEST_F(RegVerbTest, DamagedRegistryIsReportedWithItsFileName) {
    const std::filesystem::path device = root_.path() / "broken";
    std::filesystem::create_directories(device);
    // Four kilobytes of one repeated byte, with no valid database header.
    const std::string garbage(4096, '\x5a');
    WriteFile(device / "registry.db", garbage);
    const std::string db = (device / "registry.db").string();
    const std::filesystem::path reg = root_.path() / "in.reg";
    WriteFile(reg, "REGEDIT4\n[HKLM\\X]\n\"V\"=\"x\"\n");
    // Every verb, reading or writing, must fail with kExitFailed, name the damaged file, and print
    // nothing on standard output.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"get", "HKLM\\X", "V"},
                                               {"set", "HKLM\\X", "V", "REG_SZ", "x"},
                                               {"delete", "HKLM\\X"},
                                               {"dump"},
                                               {"export", "-"},
                                               {"import", reg.string()},
                                               {"check"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::vector<std::string> full = {"--root", device.string(), "reg"};
        full.insert(full.end(), args.begin(), args.end());
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = handheld::RunTool(full);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, handheld::kExitFailed);
        EXPECT_NE(err.find(db), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
    // The file is unchanged byte for byte afterwards: no verb, not set or import either, rewrote
    // it.
    EXPECT_EQ(ReadFile(device / "registry.db"), garbage);
}

}  // namespace
