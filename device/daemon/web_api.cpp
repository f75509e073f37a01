/*
 * Serves the device page's static files and TrueType fonts from disk, lists and writes registry
 * values as JSON, and answers a module's bitmap or icon resource as a BMP image. Failures go back
 * through ReplyJson as an ApiError whose status (400, 404 or 500) says whose fault it is. Both
 * registry routes render values with ValueJson, so a write is answered in the same shape as a
 * listing. The resource route searches the named file and, for a program, the active plugin's DLL
 * after it, and answers with the first image found or with the last error met.
 */
#include "web_api.h"

#include "http/message.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_requests.h"
#include "device_keys.h"
#include "module_images.h"
#include "platform/host/fonts.h"
#include "platform/host/process.h"
#include "platform/host/registry.h"
#include "platform/host/strings.h"
#include "reg_path.h"
#include "reg_tree.h"
#include "whole_number.h"

namespace handheld::daemon {
namespace {

using Json = nlohmann::json;

// ---- the page's files

std::filesystem::path WebFolder() {
    // A set, non-empty HANDHELD_WEB_DIR wins; an empty one counts as unset and the build-time
    // folder of the same name is used.
    if (const char* folder = std::getenv("HANDHELD_WEB_DIR"); folder != nullptr && *folder) {
        return folder;
    }
    return HANDHELD_WEB_DIR;
}

// Only these five extensions get a type; any other name gives nullptr, which ServeFile answers
// with 404. The match is case-sensitive, so "INDEX.HTML" has no type.
const char* ContentType(std::string_view name) {
    const std::pair<std::string_view, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"}};
    for (const auto& [extension, type] : types) {
        if (name.ends_with(extension)) {
            return type;
        }
    }
    return nullptr;
}

// Refused names and files that will not open get the same 404 JSON answer.
void ServeFile(const std::string& name, http::Response& response) {
    const char* type = ContentType(name);
    // The route admits plain names in at most one folder; no "..", nothing hidden.
    if (type == nullptr || name.find("..") != std::string::npos || name.starts_with('.')) {
        ReplyJson(response, std::unexpected(ApiError{404, "no such page: /" + name}));
        return;
    }
    // WebFolder is evaluated on every request, so the environment variable is read each time.
    std::ifstream in(WebFolder() / name, std::ios::binary);
    if (!in) {
        ReplyJson(response, std::unexpected(ApiError{404, "no such page: /" + name}));
        return;
    }
    // Read whole and in binary mode, so PNG bytes reach the body unchanged.
    std::string body{std::istreambuf_iterator<char>(in), {}};
    // no-cache makes the browser revalidate on each load.
    response.headers.Set("Cache-Control", "no-cache");
    response.SetContent(std::move(body), type);
}

// ---- the registry, read only

std::string HexBytes(const std::vector<BYTE>& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const BYTE byte : data) {
        if (!text.empty()) {
            text += ' ';
        }
        // High nibble first, then low.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The UTF-16 text of string data, up to its terminator (data of odd length loses its last byte).
std::u16string Utf16Of(const std::vector<BYTE>& data) {
    // Little-endian pairs: bytes 0x41 0x00 give u'A'. size / 2 drops an odd trailing byte.
    std::u16string text(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    return text;
}

// Strings become text, multi-strings an array and 4-byte DWORDs a number; any other type, and a
// DWORD of another size, fall through to a type name with hex bytes.
Json ValueJson(const reg::ValueEntry& value) {
    Json json{{"name", platform::Utf16ToUtf8(value.name)}};
    switch (value.type) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            std::u16string text = Utf16Of(value.data);
            // Cut at the first NUL; with none, find gives npos and substr keeps the whole text.
            text = text.substr(0, text.find(u'\0'));
            json["type"] = value.type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ";
            json["data"] = platform::Utf16ToUtf8(text);
            return json;
        }
        case REG_MULTI_SZ: {
            Json list = Json::array();
            const std::u16string text = Utf16Of(value.data);
            // Walks NUL-separated strings: "a\0b\0\0" gives ["a","b"]. A last string with no
            // terminator is still taken because min clamps end to the size. An empty string in the
            // middle also stops the walk, so "a\0\0b" gives ["a"].
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = std::min(text.find(u'\0', at), text.size());
                if (end == at) {
                    break;  // the empty string that closes the list
                }
                list.push_back(platform::Utf16ToUtf8(text.substr(at, end - at)));
                at = end + 1;
            }
            json["type"] = "REG_MULTI_SZ";
            json["data"] = list;
            return json;
        }
        case REG_DWORD:
            // Only exactly four bytes are read as a number, little-endian: 01 00 00 00 gives 1.
            // Byte 3 is widened to uint32 before the 24-bit shift so it cannot reach int's sign
            // bit.
            if (value.data.size() == 4) {
                json["type"] = "REG_DWORD";
                json["data"] = static_cast<std::uint32_t>(value.data[0] | (value.data[1] << 8) |
                                                          (value.data[2] << 16)) |
                               (static_cast<std::uint32_t>(value.data[3]) << 24);
                return json;
            }
            // A DWORD of the wrong size takes the generic hex form below.
            break;
        default:
            break;
    }
    // Indexed by the type's value, REG_NONE through REG_DWORD being 0 to 4; any higher type prints
    // as its number, e.g. REG_QWORD gives "type 11".
    const char* names[] = {"REG_NONE", "REG_SZ", "REG_EXPAND_SZ", "REG_BINARY", "REG_DWORD"};
    json["type"] = value.type < std::size(names) ? std::string(names[value.type])
                                                 : "type " + std::to_string(value.type);
    json["data"] = HexBytes(value.data);
    return json;
}

}  // namespace

// Requires ?key=, parses it, opens it read-only, reads subkeys and then values, and answers
// {"key","subkeys","values"}.
ApiAnswer RegistryRoute(DeviceContext&, const http::Request& request) {
    if (!request.HasParam("key")) {
        // HasParam is needed because Param gives "" for a missing name.
        return std::unexpected(BadRequest("say which key: ?key=HKLM\\..."));
    }
    const std::string text = request.Param("key");
    const auto path = reg::ParseKeyPath(text);
    if (!path) {
        return std::unexpected(
            BadRequest("not a key path: " + text + " (HKLM, HKCU, HKCR or HKU, then names)"));
    }
    HKEY key = nullptr;
    // A missing key answers 404; any other failure to open answers 500.
    const LONG opened = RegOpenKeyExW(path->root, path->sub_key.c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        return std::unexpected(
            ApiError{opened == ERROR_FILE_NOT_FOUND ? 404 : 500,
                     (opened == ERROR_FILE_NOT_FOUND ? "no such key: " : "cannot open ") + text});
    }
    std::vector<std::u16string> subkeys;
    std::vector<reg::ValueEntry> values;
    // Values are read only when the subkeys were, so the error reported is the first one met.
    LONG read = reg::ReadSubkeys(key, subkeys);
    if (read == ERROR_SUCCESS) {
        read = reg::ReadValues(key, values);
    }
    // Closed before either return, so the handle never outlives the call.
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) {
        return std::unexpected(
            ApiError{500, "cannot read " + text + " (error " + std::to_string(read) + ")"});
    }
    Json subkey_list = Json::array();
    for (const std::u16string& name : subkeys) {
        subkey_list.push_back(platform::Utf16ToUtf8(name));
    }
    Json value_list = Json::array();
    for (const reg::ValueEntry& value : values) {
        value_list.push_back(ValueJson(value));
    }
    return Json{{"key", reg::ShortName(*path)}, {"subkeys", subkey_list}, {"values", value_list}};
}

// Parses the body, creates or opens the key with full access, writes and flushes the value, then
// answers it with its key.
ApiAnswer SetRegistryValueRoute(DeviceContext&, const http::Request& request) {
    auto value = api::ParseRegistryValue(request.body);
    if (!value)
        return std::unexpected(BadRequest(value.error()));
    const auto path = reg::ParseKeyPath(value->key);
    // A root alone is refused: a value is never written directly under a hive.
    if (!path || path->sub_key.empty()) {
        return std::unexpected(
            BadRequest("not a key path: " + value->key + " (HKLM, HKCU, HKCR or HKU, then names)"));
    }
    HKEY key = nullptr;
    // RegCreateKeyExW opens the key when it already exists, so new and existing keys take the same
    // path.
    LONG written = RegCreateKeyExW(path->root, path->sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                   nullptr, &key, nullptr);
    if (written != ERROR_SUCCESS) {
        return std::unexpected(ApiError{
            500, "cannot create " + value->key + " (error " + std::to_string(written) + ")"});
    }
    written = RegSetValueExW(key, value->name.c_str(), 0, value->type, value->data.data(),
                             static_cast<DWORD>(value->data.size()));
    if (written == ERROR_SUCCESS) {
        // Written through to the store before the answer, as the tool's `reg set` does.
        written = RegFlushKey(key);
    }
    RegCloseKey(key);
    if (written != ERROR_SUCCESS) {
        return std::unexpected(ApiError{
            500, "cannot write " + value->key + " (error " + std::to_string(written) + ")"});
    }
    // The answer is built from the request's data, not read back from the registry.
    Json json = ValueJson(reg::ValueEntry{value->name, value->type, value->data});
    json["key"] = reg::ShortName(*path);
    return json;
}

namespace {

// ---- the modules' bitmaps and icons

std::optional<std::u16string> ActivePlugin() {
    // Gives nullopt when the key or value is missing, the value is not REG_SZ, or it is empty.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLapKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    WCHAR name[260] = {};
    DWORD type = 0;
    // One WCHAR short of the buffer, so the last element stays zero even when the stored string
    // has no terminator; longer data fails the query and gives nullopt.
    DWORD size = sizeof name - sizeof(WCHAR);
    const LONG read = RegQueryValueExW(key, kActiveLapValue, nullptr, &type,
                                       reinterpret_cast<LPBYTE>(name), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ || name[0] == u'\0') {
        return std::nullopt;
    }
    return std::u16string(name);
}

// A bare module or program name: letters, digits, '_', '-', '.'; no folders.
bool PlainName(std::string_view name) {
    // At most 64 characters. ".." is refused although single dots pass, e.g. "a..b" fails and
    // "shell.exe" passes. Neither '/' nor '\\' is in the allowed set, so no folder can be named.
    if (name.empty() || name.size() > 64 || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// An inclusive range: text that does not parse, or falls outside low..high, gives nullopt.
std::optional<int> Number(const std::string& text, int low, int high) {
    const auto value = ParseWhole<int>(text);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Takes type (bitmap or icon), id 1 to 65535, an optional size 1 to 256 that defaults to 32, and
// exactly one of module or program.
void ResourceRoute(DeviceContext&, const http::Request& request, http::Response& response) {
    const std::string type = request.Param("type");
    if (type != "bitmap" && type != "icon") {
        ReplyJson(response, std::unexpected(ApiError{400, "type must be bitmap or icon"}));
        return;
    }
    const auto id = Number(request.Param("id"), 1, 65535);
    if (!id) {
        ReplyJson(response,
                  std::unexpected(ApiError{400, "id must be a resource number from 1 to 65535"}));
        return;
    }
    int size = 32;
    if (request.HasParam("size")) {
        const auto wanted = Number(request.Param("size"), 1, 256);
        if (!wanted) {
            ReplyJson(response,
                      std::unexpected(ApiError{400, "size must be from 1 to 256 pixels"}));
            return;
        }
        size = *wanted;
    }
    const bool by_program = request.HasParam("program");
    const std::string name = request.Param(by_program ? "program" : "module");
    // The equality holds when both or neither name is given: with neither, false == false.
    if (by_program == request.HasParam("module") || !PlainName(name)) {
        ReplyJson(response, std::unexpected(ApiError{
                                400, "name one module=NAME or program=NAME (a plain file name)"}));
        return;
    }
    std::vector<std::filesystem::path> files;
    // A program is looked up as .exe and a module as .dll.
    if (auto file =
            platform::ResolveProgram(platform::Utf8ToUtf16(name), by_program ? u".exe" : u".dll")) {
        files.push_back(*file);
    }
    // The plugin's DLL is searched second, so the program's own resources win.
    if (by_program) {
        if (const auto plugin = ActivePlugin()) {
            if (auto file = platform::ResolveProgram(*plugin, u".dll")) {
                files.push_back(*file);
            }
        }
    }
    if (files.empty()) {
        ReplyJson(response,
                  std::unexpected(ApiError{404, "no such module in the device: " + name}));
        return;
    }
    const ImageKind kind = type == "bitmap" ? ImageKind::Bitmap : ImageKind::Icon;
    // Replaced by each failing file's error, so the answer carries the last file's reason.
    ApiError last{404, "no " + type + " " + std::to_string(*id) + " in " + name};
    for (const auto& file : files) {
        auto resources = ReadEmbeddedResources(file);
        if (!resources) {
            last = resources.error();
            continue;
        }
        auto image = FindImage(*resources, kind, *id, size);
        if (!image) {
            last = image.error();
            continue;
        }
        response.headers.Set("Cache-Control", "no-cache");
        response.SetContent(EncodeBmp(*image), "image/bmp");
        return;
    }
    ReplyJson(response, std::unexpected(std::move(last)));
}

// ServeFile applies the same name checks as for any other page file.
void IndexRoute(DeviceContext&, const http::Request&, http::Response& response) {
    ServeFile("index.html", response);
}

// matches[1] is the route pattern's first capture; ServeFile does all the checking.
void PageFileRoute(DeviceContext&, const http::Request& request, http::Response& response) {
    ServeFile(request.matches[1], response);
}

void FontRoute(DeviceContext&, const http::Request& request, http::Response& response) {
    // The capture "tahomabd" asks for the bold face; any other capture gets the regular one.
    const std::filesystem::path file = platform::FontFile(request.matches[1] == "tahomabd");
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ReplyJson(response, std::unexpected(ApiError{
                                404, "no font file " + file.string() + " (Debian's fonts-wine)"}));
        return;
    }
    std::string body{std::istreambuf_iterator<char>(in), {}};
    // Fonts may be cached for a day (86400 s), unlike page files.
    response.headers.Set("Cache-Control", "max-age=86400");
    response.SetContent(std::move(body), "font/ttf");
}

}  // namespace handheld::daemon
