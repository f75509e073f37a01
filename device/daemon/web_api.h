// What the device's page needs beside the device's own routes (api.h): its files, a view
// of the registry with the writing of a value, and the modules' bitmaps and icons as BMP images.
// API.md describes each route; routes.cpp registers them.
#pragma once

#include "routes.h"

namespace handheld::daemon {

// The page's files, from device/web (or $HANDHELD_WEB_DIR).
void IndexRoute(DeviceContext& device, const http::Request& request, http::Response& response);
void PageFileRoute(DeviceContext& device, const http::Request& request, http::Response& response);
// The TrueType files the platform measures text with, so that the page draws with the same.
void FontRoute(DeviceContext& device, const http::Request& request, http::Response& response);
ApiAnswer RegistryRoute(DeviceContext& device, const http::Request& request);
// Writes one value, creating its key, and answers it as RegistryRoute lists it.
ApiAnswer SetRegistryValueRoute(DeviceContext& device, const http::Request& request);
void ResourceRoute(DeviceContext& device, const http::Request& request, http::Response& response);

}  // namespace handheld::daemon
