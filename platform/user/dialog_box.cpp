// Modal and modeless dialogs from templates: the entry points and the modal loop.
#include <cstdlib>

#include "../resources/image_table.h"
#include "dialog.h"
#include "platform/host/resources.h"
#include "thread_state.h"

namespace platform::user {
namespace {

// An in-memory template carries no size; the parser reads only as far as its fields say.
constexpr std::size_t kIndirectTemplateBound = std::size_t{1} << 20;

std::expected<DialogTemplate, DWORD> FromMemory(HINSTANCE instance, LPCDLGTEMPLATEW t) {
    if (t == nullptr) {
        return std::unexpected(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A template that is a dialog resource of the instance is read within its resource.
    if (const auto* entry = images::EntryAt(instance, RT_DIALOG, t)) {
        return ParseDialogTemplate(entry->data);
    }
    return ParseDialogTemplate({reinterpret_cast<const std::byte*>(t), kIndirectTemplateBound});
}

// The resource id of a template handed over by address, when it is a numbered dialog resource of
// the instance: such a dialog shows on the screen as the one of that template.
int TemplateIdAt(HINSTANCE instance, LPCDLGTEMPLATEW t) {
    const auto* entry = images::EntryAt(instance, RT_DIALOG, t);
    return entry != nullptr && entry->name.text.empty() ? entry->name.id : 0;
}

std::expected<DialogTemplate, DWORD> FromResource(HINSTANCE instance, LPCWSTR name) {
    auto data = resources::Find(instance, RT_DIALOG, name);
    if (!data) {
        return std::unexpected(data.error());
    }
    return ParseDialogTemplate(*data);
}

int TemplateId(LPCWSTR name) {
    if (name == nullptr) {
        return 0;
    }
    if (IS_INTRESOURCE(name)) {
        return static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    }
    if (name[0] == u'#') {
        int id = 0;
        for (LPCWSTR p = name + 1; *p >= u'0' && *p <= u'9'; ++p) {
            id = id * 10 + (*p - u'0');
            if (id > 0xFFFF) {
                return 0;
            }
        }
        return id;
    }
    return 0;
}

INT_PTR RunModal(HINSTANCE instance, const std::expected<DialogTemplate, DWORD>& t, HWND owner,
                 DLGPROC proc, LPARAM param, int template_id) {
    if (!t) {
        SetLastError(t.error());
        return -1;
    }
    HWND dialog = CreateDialogFromTemplate(instance, *t, owner, proc, param, true, template_id);
    if (dialog == nullptr) {
        return -1;
    }
    return RunModalLoop(dialog);
}

}  // namespace

INT_PTR RunModalLoop(HWND dialog) {
    WindowPtr w = Hold(dialog);
    if (!w) {
        return -1;
    }
    ThreadState& ts = CurrentThread();
    ts.modal_depth += 1;
    DialogInfo& info = DialogOf(*w);
    bool shown = (w->style & WS_VISIBLE) != 0;
    while (!w->destroyed && !info.ended) {
        MSG msg{};
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!shown) {
                // Shown the first time the queue runs dry, as the platform does.
                ShowWindow(dialog, SW_SHOWNORMAL);
                shown = true;
                continue;
            }
            GetMessageW(&msg, nullptr, 0, 0);
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the loops around this one end too
            break;
        }
        if (w->destroyed) {
            break;
        }
        if (!info.ended && !IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    ts.modal_depth -= 1;
    const INT_PTR result = info.result;
    if (!w->destroyed) {
        if (info.owner_disabled && IsWindow(w->owner)) {
            // Ended without EndDialog (the thread is quitting): the owner is usable again.
            info.owner_disabled = false;
            EnableWindow(w->owner, TRUE);
        }
        DestroyWindow(dialog);
    }
    return result;
}

}  // namespace platform::user

using namespace platform::user;

INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR template_name, HWND owner, DLGPROC proc,
                        LPARAM param) {
    return RunModal(instance, FromResource(instance, template_name), owner, proc, param,
                    TemplateId(template_name));
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND owner,
                                DLGPROC proc, LPARAM param) {
    return RunModal(instance, FromMemory(instance, dialog_template), owner, proc, param,
                    TemplateIdAt(instance, dialog_template));
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR template_name, HWND parent, DLGPROC proc,
                        LPARAM param) {
    auto t = FromResource(instance, template_name);
    if (!t) {
        SetLastError(t.error());
        return nullptr;
    }
    return CreateDialogFromTemplate(instance, *t, parent, proc, param, false,
                                    TemplateId(template_name));
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialog_template, HWND parent,
                                DLGPROC proc, LPARAM param) {
    auto t = FromMemory(instance, dialog_template);
    if (!t) {
        SetLastError(t.error());
        return nullptr;
    }
    return CreateDialogFromTemplate(instance, *t, parent, proc, param, false,
                                    TemplateIdAt(instance, dialog_template));
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    WindowPtr w = Hold(dialog);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!w->dialog) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DialogInfo& info = *w->dialog;
    info.result = result;
    info.ended = true;
    if (info.owner_disabled) {
        info.owner_disabled = false;
        if (IsWindow(w->owner)) {
            EnableWindow(w->owner, TRUE);
        }
    }
    if (HWND focus = GetFocus(); focus != nullptr && IsChild(dialog, focus)) {
        SetFocus(dialog);
    }
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    PostMessageW(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}
