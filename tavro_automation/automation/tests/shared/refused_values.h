#pragma once
// Values that must never reach a device, and neighbours that must, for every front end
// that takes them (the window, tavroctl visit, a row of a device list).

#include <string>
#include <vector>

struct ValueCase {
    const char* what;
    const char* field;  // entry_name, ftp_server, ftp_user or login_id
    std::string value;
    bool refused;
};

inline std::vector<ValueCase> value_cases() {
    using namespace std::string_literals;
    return {
        {"server with a header smuggled after LF", "ftp_server", "127.0.0.1\nHOST: evil", true},
        {"server with two dots in a row", "ftp_server", "a..b", true},
        {"server starting with a hyphen", "ftp_server", "-host", true},
        {"empty server", "ftp_server", "", true},
        {"server with an octet past 255", "ftp_server", "999.1.1.1", true},
        {"server with an underscore", "ftp_server", "scan_pc", true},
        {"server with a blank", "ftp_server", " 10.0.0.5", true},
        {"server label of 64 letters", "ftp_server", std::string(64, 'a') + ".lan", true},
        {"server of 254 characters", "ftp_server", std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                                    std::string(63, 'c') + "." + std::string(62, 'd'), true},
        {"NUL in the name", "entry_name", "스캔\0복사"s, true},
        {"CR LF in the name", "entry_name", "스캔\r\n복사", true},
        {"line separator in the name", "entry_name", "스캔\u2028복사", true},
        {"zero-width space in the name", "entry_name", "스캔\u200B복사", true},
        {"name of 65 characters", "entry_name", [] { std::string s; for (int i = 0; i < 65; ++i) s += "가"; return s; }(), true},
        {"name of 10 MB", "entry_name", std::string(10 * 1024 * 1024, 'x'), true},
        {"escape in the login ID", "login_id", "admin\x1b[2J", true},
        {"line break in the FTP user", "ftp_user", "scan\nner", true},
        {"line break in the port", "ftp_port", "2\n1", true},
        {"name of 64 characters", "entry_name", [] { std::string s; for (int i = 0; i < 64; ++i) s += "가"; return s; }(), false},
        {"server as a host name", "ftp_server", "scan-pc.office.lan", false},
        {"server as an IPv4 address", "ftp_server", "10.0.0.5", false},
    };
}
