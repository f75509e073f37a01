// The display's JSON API: the screen of the running device and the input a person gives it, for the
// web page and the handheld tool's `screen`, `click`, `type`, `pick`, `menu`, `tap`, `answer`,
// `rotate`.
//
// The screen is the one of the program in front: GUI programs of the device (the authentication
// host with the lock screen, the configuration program) publish their window snapshots through the
// display link (display_server.h); the daemon keeps the programs' order, and the program whose
// foreground window changed last comes to the front.
//
//   GET  /api/screen
//        {"version": N,                  grows with every change of what is shown
//         "program": "lasshost.exe"|null, "pid": N|null,     the program in front
//         "screen": SCREEN,              its snapshot (below); no program: no windows, foreground 0
//         "text": "...",                 the plain-text picture `handheld screen` prints
//         "programs": [{"program","pid","foreground","windows"}]   front first
//        }
//   GET  /api/screen/events          text/event-stream: "event: screen" with the same JSON as
//                                    GET /api/screen, once at once and again at every change;
//                                    a ": keep-alive" comment line every 15 s
//   POST /api/input  one of
//        {"kind":"tap","x":X,"y":Y}                 the stylus at screen pixel X, Y
//        {"kind":"type","id":ID,"text":"..."}       taps control ID (it takes the focus) and types
//        {"kind":"type","text":"..."}               types into whatever has the focus
//        {"kind":"click","id":ID}                   taps the middle of control ID
//        {"kind":"pick","id":ID,"item":N}           chooses item N (from 0) of combo or list box
//        ID,
//                                                   as its drop-down list or a tap on the item does
//        {"kind":"menu","item":ID|"LABEL"}          a soft key or menu item ('&' may be left out)
//        {"kind":"answer","button":"ok"|"cancel"|"yes"|"no"|"abort"|"retry"|"ignore"|ID}
//                                                   a button of the message box in front
//        {"kind":"key","key":"enter"|"escape"|"tab"|"backspace"}
//        {"kind":"rotate"}                          the screen turns (every GUI program)
//        (platform/host/device_messages.h DisplayInput, which checks it: ParseDisplayInput)
//        Goes to the program in front; answered once that program has handled it and published
//        what it shows then (at most 5 s), with the GET /api/screen JSON plus "handled": true
//        (false when the program did not come back in time).
//        400 malformed; 409 nothing on the screen, no such control, not a combo or list box, no
//        such item, no message box in front.
//
// SCREEN is the window system's snapshot (platform/host/screen.h ScreenToJson):
//   {"width","height","foreground":HWND,"focus":HWND,"shell":bool,
//    "title_bar":{"visible","title","button","start_icon"},
//    "menu_bar":{"owner","soft_keys":[{"text","id","items":[...],"grayed","checked",
//                "separator"}],"sip_button","open"}   (absent without a menu bar),
//    "windows":[NODE...]}                 visible top-level windows, front first
//   NODE {"hwnd","class","kind" ("dialog","messagebox","static","button","checkbox","radio",
//         "groupbox","edit","combobox","listbox","window"),"id","rect":{"x","y","width","height"},
//         "text","visible","enabled","focused","checked","items","selection","image",
//         looks: "border","default_button","align" ("left","center","right"),"multiline",
//         "no_prefix" (each only when it applies),
//         "template_id","message","icon" (message boxes: "stop","question","exclamation",
//         "information" or ""),"font","colors",
//         "painted":[{"kind","rect",text: "text","lines","align","valign" ("top","middle",
//         "bottom"),"font","color","background"; fill: "color"; image: "image"}],
//         "children":[NODE...]}
// Window handles are unique across the device's programs.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace handheld::daemon {

class DisplayServer;

void AddDisplayRoutes(httplib::Server& server, DisplayServer& display);

}  // namespace handheld::daemon
