// Contacts: the handheld's personal-information object model, COM style, over the device's
// contacts store (<root>/contacts.db).
//
// Programs reach the contacts the way they do on the handheld: CoInitializeEx, CoCreateInstance of
// the application object (CLSID_Application / IID_IPOutlookApp), Logon, GetDefaultFolder
// (olFolderContacts), get_Items, then get_Count and Item (1-based) on the collection, and the
// IContact properties. Texts come back as BSTRs that the caller frees with SysFreeString; an empty
// field is an empty BSTR. Nothing is cached: a collection lists the contacts that exist when
// get_Items is called, and Item reads its contact at that moment (a contact removed since then
// cannot be read).
//
// The device edits the store through platform::contacts (below).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// ---------------------------------------------------------------------------------------------
// COM basics

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A length-prefixed UTF-16 text from SysAllocString; the pointer addresses the first character.
using BSTR = OLECHAR*;

BSTR SysAllocString(LPCOLESTR text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// Length in characters (from the prefix, so embedded NULs count); 0 for null.
UINT SysStringLen(BSTR text);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Automation base of the object model's interfaces. The object model's objects are used through
// their own interfaces only; this level adds nothing here.
struct IDispatch : IUnknown {
  protected:
    ~IDispatch() = default;
};

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_ALL = 0x17;

inline constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
inline constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

// Per thread, counted: S_OK the first time, S_FALSE when already initialised in the same model,
// RPC_E_CHANGED_MODE for the other model. Each success needs one CoUninitialize.
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();
// Creates the object model's application object (the one in-process class of this device).
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid,
                         LPVOID* object);

// ---------------------------------------------------------------------------------------------
// The object model

inline constexpr GUID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID IID_IDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {05058F23-20BE-11D2-8F18-0000F87A4335}
inline constexpr GUID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {05058F22-20BE-11D2-8F18-0000F87A4335}
inline constexpr GUID IID_IPOutlookApp = {
    0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// Identities of this device's folder, collection and contact interfaces.
inline constexpr GUID IID_IFolder = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0x11, 0x01}};
inline constexpr GUID IID_IPOutlookItemCollection = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0x11, 0x02}};
inline constexpr GUID IID_IContact = {
    0x6E1A3C10, 0x5B2F, 0x4C81, {0x9A, 0x44, 0x0D, 0x7E, 0x21, 0x63, 0x11, 0x03}};

// Folders of GetDefaultFolder; this device keeps contacts.
inline constexpr int olFolderCalendar = 9;
inline constexpr int olFolderContacts = 10;
inline constexpr int olFolderTasks = 13;

struct IContact : IDispatch {
    virtual HRESULT get_Oid(long* oid) = 0;
    virtual HRESULT get_FirstName(BSTR* value) = 0;
    virtual HRESULT get_LastName(BSTR* value) = 0;
    virtual HRESULT get_FileAs(BSTR* value) = 0;  // "Last, First"
    virtual HRESULT get_Email1Address(BSTR* value) = 0;
    virtual HRESULT get_Email2Address(BSTR* value) = 0;
    virtual HRESULT get_Email3Address(BSTR* value) = 0;
    virtual HRESULT get_HomeTelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_Home2TelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_BusinessTelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_Business2TelephoneNumber(BSTR* value) = 0;
    virtual HRESULT get_AssistantTelephoneNumber(BSTR* value) = 0;

  protected:
    ~IContact() = default;
};

struct IPOutlookItemCollection : IDispatch {
    virtual HRESULT get_Count(int* count) = 0;
    // 1-based. The item is the contact's IContact, handed out as its IDispatch.
    virtual HRESULT Item(int index, IDispatch** item) = 0;

  protected:
    ~IPOutlookItemCollection() = default;
};

struct IFolder : IDispatch {
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;

  protected:
    ~IFolder() = default;
};

struct IPOutlookApp : IDispatch {
    // The window is the owner of any prompt (none on this device); 0 for none.
    virtual HRESULT Logon(long hwnd) = 0;
    virtual HRESULT Logoff() = 0;
    virtual HRESULT GetDefaultFolder(int folder, IFolder** result) = 0;

  protected:
    ~IPOutlookApp() = default;
};

// ---------------------------------------------------------------------------------------------
// The device's side: the contacts store.
