// What the device's page needs beside the JSON API of api.h and display_api.h:
//
//   GET /, GET /NAME.js|css|svg|png|html  the page's files (device/web, or $HANDHELD_WEB_DIR)
//   GET /api/registry?key=HKLM\SOFTWARE\...
//       {"key": "HKLM\\...", "subkeys": ["NAME"...], "values": [{"name","type","data"}...]}
//       read only; "type" is "REG_SZ", "REG_DWORD"...; "data" is the text for REG_SZ and
//       REG_EXPAND_SZ, the number for REG_DWORD, a list of texts for REG_MULTI_SZ and hex bytes
//       ("01 ff ...") otherwise. The root alone ("HKLM") lists its keys. 400 bad key, 404 missing.
//   GET /api/resource?type=bitmap|icon&id=N&module=NAME[&size=PX]
//   GET /api/resource?type=bitmap|icon&id=N&program=NAME[&size=PX]
//       the bitmap or icon group N of a device module (for an icon, the image nearest to PX
//       pixels wide, 32 by default) as image/bmp. With `program`, the images a program in front
//       shows: its own, then those of the active authentication plugin that the authentication
//       host shows. 400 bad request, 404 no such module or image, 422 damaged.
#pragma once

namespace httplib {
class Server;
}

namespace handheld::daemon {

struct DeviceContext;

void AddWebRoutes(httplib::Server& server, DeviceContext& device);

}  // namespace handheld::daemon
