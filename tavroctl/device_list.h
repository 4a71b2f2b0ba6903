#pragma once
// The device list of `tavroctl visit --devices FILE`: a CSV file whose header row names
// its columns (url and entry_name required; ftp_server, ftp_port, ftp_user, login_id
// optional), one device a row. Fields follow RFC 4180: quoted fields may hold commas,
// doubled quotes and line breaks. The file is UTF-8, with or without a byte-order mark,
// or CP949, as Korean Excel saves "CSV": valid UTF-8 is taken as UTF-8, anything else
// as CP949. Only rows whose url is a printer's web page are visited (device_url.h).

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct DeviceRow {
    int line = 0;  // where the row begins in the file; the header is line 1
    // By column name; a column the row leaves empty or the header does not name is absent.
    std::map<std::string, std::string> values;
    std::string value(const std::string& column) const;
};

// A row that cannot be read or is not visited, skipped with why (Korean); its url (never
// with user information) and entry name as far as they could be read.
struct UnreadableRow {
    int line = 0;
    std::string why;
    std::string url;
    std::string entry_name;
};

// The longest list taken: a list is run by hand, and what it prints must stay readable.
inline constexpr std::size_t MAX_DEVICE_ROWS = 10000;

struct DeviceList {
    std::vector<DeviceRow> rows;          // in file order, empty rows left out
    std::vector<UnreadableRow> unreadable;
};

// What makes the whole file unusable: no header, a missing required column, an unknown
// or repeated column, text in neither encoding, a quote left open (it would swallow
// every later row), more than MAX_DEVICE_ROWS rows. The text says what to fix.
class DeviceListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

DeviceList read_device_list(std::string_view bytes);
