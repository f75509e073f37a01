// The platform's IUnknown: the counts AddRef and Release return, destruction with the last
// reference, and QueryInterface over the object's interface ids.
#include <gtest/gtest.h>

#include "platform/host/com_object.h"
#include "platform/inbox.h"

namespace {

// Set by Rule's destructor; the first test resets it before use.
bool destroyed = false;

class Rule final : public platform::ComObject<IMailRuleClient, IID_IMailRuleClient, IID_IDispatch> {
  public:
    ~Rule() { destroyed = true; }
    HRESULT ProcessMessage(LPCWSTR, LPCWSTR, const SYSTEMTIME*, MRCHANDLED*) override {
        return S_OK;
    }
};

TEST(ComObject, CountsReferencesAndGoesWithTheLast) {
    destroyed = false;
    auto* rule = new Rule;  // born with one reference
    EXPECT_EQ(rule->AddRef(), 2u);
    EXPECT_EQ(rule->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(rule->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(ComObject, AnswersForItsInterfaceIdsOnly) {
    struct Case {
        const GUID* iid;
        HRESULT result;
    };
    const Case cases[] = {
        {&IID_IUnknown, S_OK},          {&IID_IMailRuleClient, S_OK},
        {&IID_IDispatch, S_OK},         {&IID_IClassFactory, E_NOINTERFACE},
        {&IID_IContact, E_NOINTERFACE},
    };
    auto* rule = new Rule;
    ULONG references = 1;
    for (const Case& c : cases) {
        // object starts non-null, so each failing case shows QueryInterface writing nullptr.
        void* object = &references;  // something to overwrite
        EXPECT_EQ(rule->QueryInterface(*c.iid, &object), c.result);
        if (c.result == S_OK) {
            // Every id answered, IUnknown and IDispatch included, gives the same IMailRuleClient
            // pointer and one more reference, counted in references.
            EXPECT_EQ(object, static_cast<IMailRuleClient*>(rule));
            ++references;
        } else {
            EXPECT_EQ(object, nullptr);
        }
    }
    // A null out pointer fails with E_POINTER and takes no reference, so the count checked next is
    // unchanged.
    EXPECT_EQ(rule->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    EXPECT_EQ(rule->AddRef(), references + 1);
    // Releases count back down from the AddRef above. The last Release returns 0 and destroys the
    // object.
    for (ULONG left = references; left > 0; --left) {
        EXPECT_EQ(rule->Release(), left);
    }
    EXPECT_EQ(rule->Release(), 0u);
}

}  // namespace
