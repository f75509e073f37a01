// Incoming short messages: the Inbox's rule clients and the device's inbox list.
//
// A rule client is an in-process COM server that sees every incoming text message before the
// inbox does and may claim it. Clients are registered in the registry:
//
//   HKLM \Software\Microsoft\Inbox\Svc\SMS\Rules          a REG_DWORD per client, named by its
//                                                        class id ("{3AB4C10E-...}"); 1 = enabled
//   HKCR CLSID\{class id}\InprocServer32                 default value: the module ("x.dll")
//
// For each message the device offers it to every enabled client, in the order the Rules key
// lists them: the module is loaded with LoadLibraryW, its DllGetClassObject hands out an
// IClassFactory, the factory an IMailRuleClient, and ProcessMessage gets the message. The client
// answers through `handled`:
//
//   MRC_NOT_HANDLED           not for this client; the next one gets it
//   MRC_HANDLED_CONTINUE      the client acted on it; the next one still gets it
//   MRC_HANDLED_DONTCONTINUE  the client claimed it: no later client sees it and it does not go
//                             to the inbox list
//
// A message that no client claims goes to the inbox list (<root>/sms.db), where every process of
// the device reads it back (platform::inbox::Inbox). A client that cannot be loaded or created, or
// whose ProcessMessage fails, is skipped (the device log says why); the message is never lost
// because of it. After each message the client's objects are released and its module is freed
// once its DllCanUnloadNow answers S_OK; a module that still has work (a thread of its own) stays
// loaded and is asked again at the next message or by FreeUnusedRuleClients.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pim.h"
#include "platform/time.h"
#include "platform/types.h"

// ---------------------------------------------------------------------------------------------
// In-process servers

inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// {00000001-0000-0000-C000-000000000046}
inline constexpr GUID IID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    // Counts the server's locks: a locked server answers S_FALSE to DllCanUnloadNow.
    virtual HRESULT LockServer(BOOL lock) = 0;

  protected:
    ~IClassFactory() = default;
};

// The two exports every in-process server module has.
using PFN_DllGetClassObject = HRESULT (*)(REFCLSID clsid, REFIID iid, LPVOID* object);
using PFN_DllCanUnloadNow = HRESULT (*)();

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of either case). S_OK, or
// CO_E_CLASSSTRING with `clsid` untouched for any other text; E_INVALIDARG for null pointers.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// Writes the braced upper-case form (39 characters with the terminator). Returns the characters
// written including the terminator, or 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);

// ---------------------------------------------------------------------------------------------
// Rule clients

enum MRCHANDLED : DWORD {
    MRC_NOT_HANDLED = 0,
    MRC_HANDLED_CONTINUE = 1,
    MRC_HANDLED_DONTCONTINUE = 2,
};

// {6E1A3C10-5B2F-4C81-9A44-0D7E21631201}
inline constexpr GUID IID_IMailRuleClient = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0x12, 0x01}};

struct IMailRuleClient : IUnknown {
    // `from` is the sender's address as the network gave it, `text` the whole message, `received`
    // the device clock (UTC) when it arrived. `*handled` comes in as MRC_NOT_HANDLED. The call
    // must return promptly: a client that has more to do does it on a thread of its own.
    virtual HRESULT ProcessMessage(LPCWSTR from, LPCWSTR text, const SYSTEMTIME* received,
                                   MRCHANDLED* handled) = 0;

  protected:
    ~IMailRuleClient() = default;
};

// The registration keys.
inline constexpr WCHAR kInboxSmsRulesKey[] = u"\\Software\\Microsoft\\Inbox\\Svc\\SMS\\Rules";
inline constexpr DWORD kInboxRuleEnabled = 1;
