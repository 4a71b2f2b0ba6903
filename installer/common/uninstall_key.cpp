#include "uninstall_key.h"

#include <windows.h>

#include <stdexcept>

#include "install_layout.h"
#include "platform/system_error.h"
#include "platform/text.h"

namespace setup {
namespace {

const std::string KEY_TEXT = std::string("HKEY_LOCAL_MACHINE\\") + UNINSTALL_KEY;

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key) RegCloseKey(key);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    HKEY* out() { return &key; }
    HKEY get() const { return key; }

private:
    HKEY key = nullptr;
};

}  // namespace

void write_uninstall_key(const std::vector<RegistryValue>& values) {
    RegistryKey key;
    LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::to_wide(UNINSTALL_KEY).c_str(), 0, nullptr,
                                     REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, key.out(),
                                     nullptr);
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("'" + KEY_TEXT + "' 레지스트리 키를 만들 수 없습니다: " + platform::system_error_text({static_cast<int>(status), std::system_category()}));
    }
    for (const auto& value : values) {
        std::wstring text;
        DWORD number = 0;
        if (const auto* data = std::get_if<std::string>(&value.data)) {
            text = platform::to_wide(*data);
            status = RegSetValueExW(key.get(), platform::to_wide(value.name).c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        } else {
            number = std::get<std::uint32_t>(value.data);
            status = RegSetValueExW(key.get(), platform::to_wide(value.name).c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        if (status != ERROR_SUCCESS) {
            throw std::runtime_error("레지스트리 키 '" + KEY_TEXT + "'에 '" + value.name +
                                     "' 값을 쓸 수 없습니다: " + platform::system_error_text({static_cast<int>(status), std::system_category()}));
        }
    }
}

std::optional<std::string> recorded_value(const char* name) {
    wchar_t buffer[4096];
    DWORD size = sizeof buffer;
    LSTATUS status = RegGetValueW(HKEY_LOCAL_MACHINE, platform::to_wide(UNINSTALL_KEY).c_str(),
                                  platform::to_wide(name).c_str(),
                                  RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, buffer, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return platform::to_utf8(buffer);
}

bool delete_uninstall_key() {
    LSTATUS status = RegDeleteKeyExW(HKEY_LOCAL_MACHINE, platform::to_wide(UNINSTALL_KEY).c_str(), KEY_WOW64_64KEY, 0);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("'" + KEY_TEXT + "' 레지스트리 키를 지울 수 없습니다: " + platform::system_error_text({static_cast<int>(status), std::system_category()}));
    }
    return true;
}

}  // namespace setup
