#include "shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>

#include "platform/com_pointer.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace installer {
namespace {

using platform::ComPointer;

// COM for this thread while it lives, when this call was the one to start it.
class ComApartment {
public:
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
    // RPC_E_CHANGED_MODE: COM already runs here in the other model, which serves as well.
    bool usable() const { return SUCCEEDED(result) || result == RPC_E_CHANGED_MODE; }
    HRESULT code() const { return result; }

private:
    HRESULT result;
};

[[noreturn]] void fail(const std::filesystem::path& path, HRESULT result) {
    throw std::runtime_error("바로가기를 만들 수 없습니다: " + platform::path_to_utf8(path) + ": " +
                             platform::system_error_text({static_cast<int>(result), std::system_category()}));
}

}  // namespace

void save_shell_link(const std::filesystem::path& path, const std::filesystem::path& target,
                     const std::string& arguments, const std::filesystem::path& working_folder,
                     const std::filesystem::path& icon) {
    ComApartment com;
    if (!com.usable()) fail(path, com.code());
    ComPointer<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(link.out()));
    if (FAILED(result)) fail(path, result);
    const std::wstring wide_arguments = platform::to_wide(arguments);
    if (FAILED(result = link->SetPath(target.c_str())) || FAILED(result = link->SetArguments(wide_arguments.c_str())) ||
        FAILED(result = link->SetWorkingDirectory(working_folder.c_str())) ||
        FAILED(result = link->SetIconLocation(icon.c_str(), 0)))
        fail(path, result);
    ComPointer<IPersistFile> file;
    if (FAILED(result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.out())))) fail(path, result);
    if (FAILED(result = file->Save(path.c_str(), TRUE))) fail(path, result);
}

}  // namespace installer
