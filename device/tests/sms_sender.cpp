// A device program for the SMS centre's tests: "NUMBER TEXT" sends TEXT to NUMBER through the
// text provider, as the suite's acknowledgements do, with a status report asked for (so that the
// outbox is seen to keep the parameters). Exit code 0 when sent, 2 for a bad command line, else 1.
#include <string>

#include "platform/sms.h"
#include "platform/strings.h"
#include "platform/winmain.h"

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
    const std::u16string line = command_line;
    const auto space = line.find(u' ');
    if (space == std::u16string::npos || space == 0 || space >= SMS_MAX_ADDRESS_LENGTH) {
        return 2;
    }
    const std::u16string text = line.substr(space + 1);
    SMS_ADDRESS destination{SMSAT_INTERNATIONAL, {}};
    line.copy(destination.ptsAddress, space);

    TEXT_PROVIDER_SPECIFIC_DATA provider{};
    provider.dwMessageOptions = PS_MESSAGE_OPTION_STATUSREPORT;
    provider.psMessageClass = PS_MESSAGE_CLASS1;
    provider.psReplaceOption = PSRO_NONE;

    SMS_HANDLE handle = nullptr;
    if (FAILED(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &handle, nullptr))) {
        return 1;
    }
    SMS_MESSAGE_ID id = 0;
    const HRESULT sent = SmsSendMessage(
        handle, nullptr, &destination, nullptr, reinterpret_cast<const BYTE*>(text.data()),
        static_cast<DWORD>(text.size() * sizeof(WCHAR)), reinterpret_cast<const BYTE*>(&provider),
        sizeof provider, SMSDE_OPTIMAL, SMS_OPTION_DELIVERY_NONE, &id);
    SmsClose(handle);
    return SUCCEEDED(sent) ? 0 : 1;
}
