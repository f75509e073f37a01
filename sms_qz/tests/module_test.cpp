// sms_qz.dll as the device runs it: registered by the first-run pass, found and loaded by the
// Inbox, handed each incoming message.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/inbox.h"
#include "platform/module.h"
#include "recording_plugin.h"
#include "rule_client.h"
#include "shared/lock_request.h"
#include "sms_qz_fixture.h"

namespace {

using namespace sms_qz_testing;

// Waits, through the module's private interface, for the platform calls it started.
void WaitForTheModule() {
    HINSTANCE module = LoadLibraryW(u"sms_qz.dll");
    ASSERT_NE(module, nullptr);
    auto get = reinterpret_cast<PFN_DllGetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(sms_qz::CLSID_SmsQzRule, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    sms_qz::IRemoteLockRequests* requests = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, sms_qz::IID_IRemoteLockRequests,
                                      reinterpret_cast<void**>(&requests)),
              S_OK);
    factory->Release();
    requests->WaitForLockRequests();
    requests->Release();
    FreeLibrary(module);
}

class SmsQzModule : public SmsQzTest {};

TEST_F(SmsQzModule, TheInboxHandsItsRequestsAndKeepsTheRest) {
    const int verifies = VerifyCount();
    const std::u16string lock = std::u16string(kFilter) + u" LOCK " + kPassword;
    auto delivery = platform::inbox::DeliverIncoming(u"+15551234", lock);
    ASSERT_TRUE(delivery.has_value()) << delivery.error();
    EXPECT_EQ(delivery->claimed_by, kSmsRuleClsidText);
    EXPECT_TRUE(delivery->skipped.empty());
    // Written before the client answered, whatever its thread is doing.
    EXPECT_EQ(ReadText(settings::SmsIncomingPhoneNumber), u"+15551234");
    EXPECT_EQ(ReadText(settings::AXN), u"LOCK");
    EXPECT_EQ(ReadText(settings::LockType), kReasonRemoteLock);
    WaitForTheModule();
    EXPECT_EQ(VerifyCount(), verifies + 1);

    auto wrong =
        platform::inbox::DeliverIncoming(u"+15550000", std::u16string(kFilter) + u" LOCK guess");
    ASSERT_TRUE(wrong.has_value()) << wrong.error();
    EXPECT_EQ(wrong->claimed_by, u"");
    auto plain = platform::inbox::DeliverIncoming(u"+15550001", u"Lunch at 1?");
    ASSERT_TRUE(plain.has_value()) << plain.error();
    WaitForTheModule();
    EXPECT_EQ(VerifyCount(), verifies + 1);
    EXPECT_EQ(ReadText(settings::SmsIncomingPhoneNumber), u"+15551234");

    const auto inbox = platform::inbox::Inbox();
    ASSERT_TRUE(inbox.has_value()) << inbox.error();
    ASSERT_EQ(inbox->size(), 2u);
    EXPECT_EQ((*inbox)[0].text, std::u16string(kFilter) + u" LOCK guess");
    EXPECT_EQ((*inbox)[1].text, u"Lunch at 1?");

    // With its work done the module lets itself be unloaded.
    EXPECT_EQ(platform::inbox::FreeUnusedRuleClients(), 0);
    EXPECT_EQ(GetModuleHandleW(u"sms_qz.dll"), nullptr);
}

}  // namespace
