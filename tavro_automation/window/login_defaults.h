#pragma once
// The device login used when "로그인 정보 직접 입력" is not checked. There is no
// built-in password: an administrator may put both values into the settings file
// (keys default_login_id and default_login_password); otherwise they are "admin" and
// empty. The program never writes these keys and never logs their values.

#include <string>

#include "environment/settings.h"
#include "environment/settings_keys.h"

inline constexpr char DEFAULT_LOGIN_ID[] = "admin";
inline constexpr char DEFAULT_LOGIN_PASSWORD[] = "";

inline std::string default_login_id(const SettingsMap& settings) {
    return settings_text(settings, DEFAULT_LOGIN_ID_KEY, DEFAULT_LOGIN_ID);
}

inline std::string default_login_password(const SettingsMap& settings) {
    return settings_text(settings, DEFAULT_LOGIN_PASSWORD_KEY, DEFAULT_LOGIN_PASSWORD);
}
