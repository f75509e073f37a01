// The route table against API.md, both ways: every registered route is documented and every
// documented route is registered, each path as documented is one its pattern takes, and no route
// is registered twice or without a handler.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

#include "routes.h"

namespace handheld::daemon {
namespace {

using RouteKey = std::pair<std::string, std::string>;  // method, path as documented

// The "### METHOD PATH" headings of the document.
std::set<RouteKey> DocumentedRoutes() {
    std::ifstream in(HANDHELD_API_DOC);
    EXPECT_TRUE(in) << "cannot read " << HANDHELD_API_DOC;
    std::set<RouteKey> routes;
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("### ")) {
            continue;
        }
        const std::size_t space = line.find(' ', 4);
        EXPECT_NE(space, std::string::npos) << line;
        const std::string method = line.substr(4, space - 4);
        const std::string path = line.substr(space + 1);
        EXPECT_TRUE(routes.emplace(method, path).second) << "documented twice: " << line;
    }
    return routes;
}

std::set<RouteKey> RegisteredRoutes() {
    std::set<RouteKey> routes;
    for (const Route& route : Routes()) {
        EXPECT_TRUE(routes.emplace(route.method, route.documented).second)
            << "registered twice: " << route.method << " " << route.documented;
    }
    return routes;
}

TEST(RouteTableTest, EveryRegisteredRouteIsDocumented) {
    const auto documented = DocumentedRoutes();
    for (const auto& [method, path] : RegisteredRoutes()) {
        EXPECT_TRUE(documented.contains({method, path}))
            << "not in API.md: " << method << " " << path;
    }
}

TEST(RouteTableTest, EveryDocumentedRouteIsRegistered) {
    const auto registered = RegisteredRoutes();
    for (const auto& [method, path] : DocumentedRoutes()) {
        EXPECT_TRUE(registered.contains({method, path}))
            << "not registered: " << method << " " << path;
    }
}

// What a documented path's placeholders stand for in a real request.
std::string Example(std::string path) {
    const std::pair<std::string, std::string> placeholders[] = {
        {"ID", "7"}, {"FILE", "icons/start.svg"}, {"FONT", "tahoma.ttf"}};
    for (const auto& [name, value] : placeholders) {
        if (const auto at = path.find(name); at != std::string::npos) {
            path.replace(at, name.size(), value);
        }
    }
    return path;
}

TEST(RouteTableTest, EachPatternTakesItsDocumentedPath) {
    for (const Route& route : Routes()) {
        const std::regex pattern{std::string(route.pattern)};
        EXPECT_TRUE(std::regex_match(Example(std::string(route.documented)), pattern))
            << route.method << " " << route.pattern << " does not take " << route.documented;
        EXPECT_TRUE(route.method == "GET" || route.method == "POST" || route.method == "PUT" ||
                    route.method == "DELETE")
            << route.method;
        EXPECT_NE(route.json == nullptr, route.raw == nullptr)
            << route.method << " " << route.documented << " needs exactly one handler";
    }
}

// The page's files never shadow the API: an /api/ path is no file.
TEST(RouteTableTest, NoApiPathIsAPageFile) {
    for (const Route& route : Routes()) {
        if (route.documented == "/FILE") {
            EXPECT_FALSE(std::regex_match("/api/status", std::regex{std::string(route.pattern)}));
        }
    }
}

}  // namespace
}  // namespace handheld::daemon
