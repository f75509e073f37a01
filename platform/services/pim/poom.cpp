/*
 * Backs the handheld's contacts object model with the contacts store. An Application must be
 * logged on before GetDefaultFolder hands out a ContactsFolder, the only folder kept. The folder's
 * get_Items lists the store once and keeps only the oids, in oid order, in an ItemCollection. The
 * collection's Item reads the contact for a 1-based index from the store at that moment and wraps
 * a copy of it in a ContactObject. The ContactObject's getters return fresh BSTRs that the caller
 * frees.
 */
#include "poom.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/host/com_object.h"

namespace platform::pim {
namespace {

// The objects answer as their own interface and as IDispatch; they are free-threaded.
template <typename Interface, const GUID& Iid>
using Object = ComObject<Interface, IID_IDispatch, Iid>;

// Allocates with the string's own length, so an empty field becomes a non-null empty BSTR rather
// than null.
HRESULT Copy(const std::u16string& text, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

class ContactObject final : public Object<IContact, IID_IContact> {
  public:
    explicit ContactObject(contacts::Contact contact) : contact_(std::move(contact)) {}

    HRESULT get_Oid(long* oid) override {
        if (oid == nullptr) {
            return E_POINTER;
        }
        *oid = static_cast<long>(contact_.oid);
        return S_OK;
    }
    HRESULT get_FirstName(BSTR* value) override { return Copy(contact_.first_name, value); }
    HRESULT get_LastName(BSTR* value) override { return Copy(contact_.last_name, value); }
    // Joins the names as "Last, First", adding the separator only when both are present. "Lee" and
    // "Ann" give "Lee, Ann", and a first name alone such as "Bo" gives "Bo".
    HRESULT get_FileAs(BSTR* value) override {
        std::u16string file_as = contact_.last_name;
        if (!file_as.empty() && !contact_.first_name.empty()) {
            file_as += u", ";
        }
        file_as += contact_.first_name;
        return Copy(file_as, value);
    }
    HRESULT get_Email1Address(BSTR* value) override { return Copy(contact_.email1, value); }
    HRESULT get_Email2Address(BSTR* value) override { return Copy(contact_.email2, value); }
    HRESULT get_Email3Address(BSTR* value) override { return Copy(contact_.email3, value); }
    HRESULT get_HomeTelephoneNumber(BSTR* value) override { return Copy(contact_.home, value); }
    HRESULT get_Home2TelephoneNumber(BSTR* value) override { return Copy(contact_.home2, value); }
    HRESULT get_BusinessTelephoneNumber(BSTR* value) override {
        return Copy(contact_.business, value);
    }
    HRESULT get_Business2TelephoneNumber(BSTR* value) override {
        return Copy(contact_.business2, value);
    }
    HRESULT get_AssistantTelephoneNumber(BSTR* value) override {
        return Copy(contact_.assistant, value);
    }

  private:
    contacts::Contact contact_;
};

class ItemCollection final : public Object<IPOutlookItemCollection, IID_IPOutlookItemCollection> {
  public:
    explicit ItemCollection(std::vector<std::int64_t> oids) : oids_(std::move(oids)) {}

    HRESULT get_Count(int* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = static_cast<int>(oids_.size());
        return S_OK;
    }
    HRESULT Item(int index, IDispatch** item) override {
        if (item == nullptr) {
            return E_POINTER;
        }
        *item = nullptr;
        // Indexes run from 1 to Count, so index 1 reads oids_[0]; 0, negative indexes and Count +
        // 1 are refused.
        if (index < 1 || static_cast<std::size_t>(index) > oids_.size()) {
            return E_INVALIDARG;
        }
        // Read now: a contact removed since the collection was made cannot be read.
        auto contact = contacts::Get(oids_[static_cast<std::size_t>(index) - 1]);
        if (!contact) {
            return E_FAIL;
        }
        // The nothrow form turns a memory shortage into a null pointer, which is reported as
        // E_OUTOFMEMORY rather than thrown.
        auto* object = new (std::nothrow) ContactObject(std::move(*contact));
        if (object == nullptr) {
            return E_OUTOFMEMORY;
        }
        *item = object;
        return S_OK;
    }

  private:
    std::vector<std::int64_t> oids_;
};

class ContactsFolder final : public Object<IFolder, IID_IFolder> {
  public:
    HRESULT get_Items(IPOutlookItemCollection** items) override {
        if (items == nullptr) {
            return E_POINTER;
        }
        *items = nullptr;
        // The store is read in full here, but only the oids are kept; each contact's fields are
        // read again when Item is called.
        auto all = contacts::List();
        if (!all) {
            return E_FAIL;
        }
        std::vector<std::int64_t> oids;
        oids.reserve(all->size());
        for (const contacts::Contact& contact : *all) {
            oids.push_back(contact.oid);
        }
        auto* collection = new (std::nothrow) ItemCollection(std::move(oids));
        if (collection == nullptr) {
            return E_OUTOFMEMORY;
        }
        *items = collection;
        return S_OK;
    }
};

class Application final : public Object<IPOutlookApp, IID_IPOutlookApp> {
  public:
    // hwnd is ignored. Logging on twice changes nothing, and a single Logoff ends it.
    HRESULT Logon(long /*hwnd*/) override {
        logged_on_ = true;
        return S_OK;
    }
    HRESULT Logoff() override {
        // exchange returns the previous state, so only the first Logoff after a Logon succeeds.
        if (!logged_on_.exchange(false)) {
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT GetDefaultFolder(int folder, IFolder** result) override {
        if (result == nullptr) {
            return E_POINTER;
        }
        *result = nullptr;
        // The checks run in order: pointer, then logon, then folder. A null out-pointer gives
        // E_POINTER even while logged off.
        if (!logged_on_) {
            return E_FAIL;
        }
        if (folder != olFolderContacts) {
            return E_INVALIDARG;  // this device keeps contacts only
        }
        auto* contacts_folder = new (std::nothrow) ContactsFolder;
        if (contacts_folder == nullptr) {
            return E_OUTOFMEMORY;
        }
        *result = contacts_folder;
        return S_OK;
    }

  private:
    std::atomic<bool> logged_on_{false};
};

}  // namespace

IUnknown* NewApplication() {
    return new (std::nothrow) Application;
}

}  // namespace platform::pim
