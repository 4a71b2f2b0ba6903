// Accessible names of the Win32 controls.
#include "win32_controls.h"  // <windows.h> before every other Windows header

#include <oleacc.h>

#include "platform/text.h"

namespace gui::win32 {
namespace {

// The oleacc GUIDs, spelled out so that no import library must provide them.
const GUID ACC_PROP_SERVICES_CLASS = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
const GUID ACC_PROP_SERVICES_INTERFACE = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
const GUID ACC_NAME_PROPERTY = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

}  // namespace

// Screen readers read a field's name from the label before it; this states it outright,
// so the name holds whatever the order. Where the service is missing the label serves.
void set_accessible_name(HWND control, const std::string& name) {
    if (name.empty()) return;
    IAccPropServices* services = nullptr;
    if (FAILED(CoCreateInstance(ACC_PROP_SERVICES_CLASS, nullptr, CLSCTX_INPROC_SERVER, ACC_PROP_SERVICES_INTERFACE,
                                reinterpret_cast<void**>(&services))))
        return;
    std::wstring wide = platform::to_wide(name);
    services->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, ACC_NAME_PROPERTY, wide.c_str());
    services->Release();
}

}  // namespace gui::win32
