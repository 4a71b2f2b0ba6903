#pragma once
// The receiver's line for each upload that ended, in the log channel's words.

#include <cstdint>
#include <string>

#include "ftp/control_handler.h"

// "스캔 수신: sub/scan.pdf (1.5 KB)" for a stored upload, "스캔 수신 실패: scan.pdf.partial
// (연결 끊김)" for a failed one, "스캔 수신 실패: a.exe (<why, and what to do>)" for one refused
// before its data: the path relative to the receive folder, as it is now, with every
// character that could fake a line or hide written as an escape ("\u2028").
std::string upload_log_line(const ftp::UploadReport& report);

// 1023 -> "1023 B", 1536 -> "1.5 KB", then MB and GB, one decimal (units of 1024).
std::string readable_size(std::uint64_t bytes);

// "스캔 수신 실패: scan.pdf.partial (이전 실행에서 끊김)": an upload that an earlier run of
// the receiver never finished, found and kept at this start.
std::string abandoned_upload_log_line(const std::string& path);
