#pragma once
// Which urls of a device list are visited: a printer's web pages only. A list is data
// that may come from anyone; a file: url would put the PC's own files into a report,
// a javascript: url would run in the browser, and a password in "user:password@"
// would be printed on every line of its row.

#include <optional>
#include <string>
#include <string_view>

// Why the url is not visited (Korean, naming the url without its user information), or
// nothing when it is http:// or https:// with a host, no user information and no blank
// or control character.
std::optional<std::string> device_url_refusal(std::string_view url);

// The url as it may be shown or filed: any "user:password@" before its host taken out.
std::string url_without_userinfo(std::string_view url);

// Which printer an accepted url reaches: its host in lower case and its port (the
// scheme's default when none is given), so that two spellings of one url agree.
std::string device_address(std::string_view url);
