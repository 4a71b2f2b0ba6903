#pragma once
// The values of a run as the device will hold them, checked before any of them reaches
// it: the window, tavroctl and each row of a device list refuse the same values. A
// device stores a line break or a NUL as it comes (or cuts at it), a server it cannot
// reach is written into the entry as if it were one, and a name too long for it is cut
// or dropped while the visit seemed to succeed.

#include <optional>
#include <string>

#include "automation/run_values.h"

// The longest entry name taken, in characters (code points).
inline constexpr std::size_t MAX_ENTRY_NAME_CHARACTERS = 64;

// How each front end names the values it takes: "'주소록 이름'" in the window,
// "주소록 이름(--entry-name)" for tavroctl, "주소록 이름(entry_name 열)" in a list.
struct CheckedFieldNames {
    std::string entry_name;
    std::string ftp_server;
    std::string ftp_user;
    std::string login_id;
    std::string ftp_port;
};

// Why the record cannot go to the device (a Korean sentence naming the field by names,
// never quoting a value that holds a control character), or nothing when it can. The
// FTP server and port are checked only where the operation writes them (추가, 수정).
std::optional<std::string> run_value_problem(const RunValues& values, const CheckedFieldNames& names);

// An IPv4 address in dotted decimals, or a host name: labels of letters, digits and
// '-' (not first or last), 1 to 63 characters each, 253 in all.
bool is_server_address(const std::string& text);
