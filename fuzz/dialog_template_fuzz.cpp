// Fuzzes the dialog template reader with templates of any shape, and builds every template it
// accepts. The input is read as a template by itself and, so that the fuzzer reaches the deeper
// fields without a corpus, also written over two valid templates (classic and extended form).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../platform/user/dialog_template.h"
#include "dialog_builder.h"
#include "platform/user.h"

namespace {

INT_PTR QuietProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

void Try(const std::vector<std::byte>& bytes) {
    auto parsed = platform::user::ParseDialogTemplate(bytes);
    if (!parsed) {
        return;
    }
    // Well formed within its bytes: the system may build it (the style may still refuse).
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), nullptr, QuietProc, 0);
    if (dialog != nullptr) {
        DestroyWindow(dialog);
    }
}

std::vector<std::byte> Base(bool extended) {
    platform::testing::DialogBuilder b(u"Fuzz", 0, 0, 100, 100, WS_POPUP);
    b.Extended(extended)
        .Font(8, u"Tahoma")
        .Static(1, u"Text", 0, 0, 10, 10)
        .Edit(2, 0, 12, 10, 10)
        .Combo(3, 0, 24, 10, 30)
        .Button(4, u"OK", 0, 40, 10, 10);
    return b.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    Try(std::vector<std::byte>(bytes, bytes + size));
    for (bool extended : {false, true}) {
        std::vector<std::byte> t = Base(extended);
        for (std::size_t i = 0; i < size; ++i) {
            t[i % t.size()] ^= bytes[i];
        }
        if (size > 0) {
            t.resize(t.size() - static_cast<std::size_t>(data[0]) % t.size());
        }
        Try(t);
    }
    return 0;
}
