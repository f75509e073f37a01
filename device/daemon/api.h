// The device's own routes: its status, programs, events, radio, clock, owner and log, served on
// 127.0.0.1 for the handheld tool and the device's web page. API.md describes each route;
// routes.cpp registers them.
#pragma once

#include <nlohmann/json.hpp>

#include "routes.h"

namespace handheld::daemon {

struct ProcessRecord;

// A process as the API shows it (API.md, "The device").
nlohmann::json ProcessJson(const ProcessRecord& record);

ApiAnswer StatusRoute(DeviceContext& device, const http::Request& request);
ApiAnswer StopRoute(DeviceContext& device, const http::Request& request);
ApiAnswer RunRoute(DeviceContext& device, const http::Request& request);
ApiAnswer ProcessesRoute(DeviceContext& device, const http::Request& request);
ApiAnswer ProcessRoute(DeviceContext& device, const http::Request& request);
ApiAnswer EventRoute(DeviceContext& device, const http::Request& request);
ApiAnswer DeviceRoute(DeviceContext& device, const http::Request& request);
ApiAnswer RadioRoute(DeviceContext& device, const http::Request& request);
ApiAnswer ClockRoute(DeviceContext& device, const http::Request& request);
ApiAnswer SetClockRoute(DeviceContext& device, const http::Request& request);
ApiAnswer OwnerRoute(DeviceContext& device, const http::Request& request);
ApiAnswer InstallRoute(DeviceContext& device, const http::Request& request);
ApiAnswer UninstallRoute(DeviceContext& device, const http::Request& request);
ApiAnswer SetupRoute(DeviceContext& device, const http::Request& request);
// The device log as text/plain.
void LogRoute(DeviceContext& device, const http::Request& request, http::Response& response);

}  // namespace handheld::daemon
