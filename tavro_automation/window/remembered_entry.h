#pragma once
// What the device's entry holds after the last successful 추가 or 수정, kept in the
// settings beside the three last-used values: the port that the receiver and the
// "FTP 포트" field start from, and the device and entry name that a change of this PC's
// address is repaired on.

inline constexpr char FTP_PORT_KEY[] = "ftp_port";
inline constexpr char LAST_DEVICE_URL_KEY[] = "last_device_url";
inline constexpr char LAST_DEVICE_ENTRY_NAME_KEY[] = "last_device_entry_name";
