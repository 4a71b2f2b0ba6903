#pragma once
// Every key of the settings file, named once: the file outlives versions of the program,
// so a key is never spelt twice where the two could drift apart.

// The form's three last-used values, written at each press of an operation button.
inline constexpr char LAST_FTP_SERVER_KEY[] = "last_ftp_server";
inline constexpr char LAST_ENTRY_NAME_KEY[] = "last_entry_name";
inline constexpr char FTP_FOLDER_KEY[] = "ftp_folder";

// What the device's entry holds after the last successful 추가 or 수정: the port that the
// receiver and the "FTP 포트" field start from, and the device and entry name that a
// change of this PC's address is repaired on.
inline constexpr char FTP_PORT_KEY[] = "ftp_port";
inline constexpr char LAST_DEVICE_URL_KEY[] = "last_device_url";
inline constexpr char LAST_DEVICE_ENTRY_NAME_KEY[] = "last_device_entry_name";

// The device login when "로그인 정보 직접 입력" is not checked (window/login_defaults.h);
// only an administrator writes them.
inline constexpr char DEFAULT_LOGIN_ID_KEY[] = "default_login_id";
inline constexpr char DEFAULT_LOGIN_PASSWORD_KEY[] = "default_login_password";

// Set once the first hide by the close button has told where Tavro goes on running.
inline constexpr char CLOSE_NOTICE_SHOWN_KEY[] = "close_notice_shown";
