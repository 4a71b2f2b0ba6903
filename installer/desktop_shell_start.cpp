#include "desktop_shell_start.h"

#include <windows.h>
#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shobjidl.h>
#include <wrl/client.h>

namespace installer {
namespace {

using Microsoft::WRL::ComPtr;

class ComApartment {
public:
    ComApartment() : initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialized) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialized;
};

// One owner for a BSTR variant (or an empty one).
class Variant {
public:
    Variant() { VariantInit(&value); }
    explicit Variant(const std::wstring& text) : Variant() {
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text.c_str());
    }
    ~Variant() { VariantClear(&value); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT& get() { return value; }

private:
    VARIANT value;
};

// The shell's automation object, taken from the desktop window's folder view, which
// lives in the shell's own process (Explorer).
ComPtr<IShellDispatch2> desktop_shell_dispatch() {
    ComPtr<IShellWindows> shell_windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(&shell_windows))))
        return nullptr;
    Variant none;
    long desktop_window = 0;
    ComPtr<IDispatch> desktop;
    // S_FALSE and no object when there is no desktop window.
    if (shell_windows->FindWindowSW(&none.get(), &none.get(), SWC_DESKTOP, &desktop_window, SWFO_NEEDDISPATCH,
                                    &desktop) != S_OK ||
        !desktop)
        return nullptr;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folder_view;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(desktop.As(&services)) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(&browser))) ||
        FAILED(browser->QueryActiveShellView(&view)) || !view ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(&background))) ||
        FAILED(background.As(&folder_view)) || FAILED(folder_view->get_Application(&application)) || !application ||
        FAILED(application.As(&shell)))
        return nullptr;
    return shell;
}

}  // namespace

bool start_through_desktop_shell(const std::filesystem::path& program, const std::filesystem::path& working_folder) {
    ComApartment apartment;
    ComPtr<IShellDispatch2> shell = desktop_shell_dispatch();
    if (!shell) return false;
    BSTR file = SysAllocString(program.c_str());
    if (!file) return false;
    Variant no_arguments, folder(working_folder.wstring()), open(L"open"), show;
    show.get().vt = VT_I4;
    show.get().lVal = SW_SHOWNORMAL;
    HRESULT result = shell->ShellExecute(file, no_arguments.get(), folder.get(), open.get(), show.get());
    SysFreeString(file);
    return SUCCEEDED(result);
}

}  // namespace installer
