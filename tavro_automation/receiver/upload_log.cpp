#include "receiver/upload_log.h"

#include <cstdio>

namespace {

constexpr const char* LOG_RECEIVED = "스캔 수신: ";
constexpr const char* LOG_RECEIVE_FAILED = "스캔 수신 실패: ";
constexpr const char* REASON_ABANDONED = "이전 실행에서 끊김";

std::string failure_reason(const ftp::UploadReport& report) {
    switch (report.end) {
        case ftp::UploadEnd::STORED: return {};
        case ftp::UploadEnd::NO_DATA_CONNECTION: return "데이터 연결 없음";
        case ftp::UploadEnd::BROKEN: return "연결 끊김";
        case ftp::UploadEnd::TIMED_OUT: return "시간 초과";
        case ftp::UploadEnd::ABORTED: return "전송 중단";
        case ftp::UploadEnd::LOCAL_ERROR: return report.detail.empty() ? "저장 오류" : "저장 오류: " + report.detail;
    }
    return "저장 오류";
}

}  // namespace

std::string readable_size(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* UNITS[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(UNITS)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
    return text;
}

std::string upload_log_line(const ftp::UploadReport& report) {
    if (report.end == ftp::UploadEnd::STORED) {
        return LOG_RECEIVED + report.path + " (" + readable_size(report.bytes) + ")";
    }
    return LOG_RECEIVE_FAILED + report.path + " (" + failure_reason(report) + ")";
}

std::string abandoned_upload_log_line(const std::string& path) {
    return LOG_RECEIVE_FAILED + path + " (" + REASON_ABANDONED + ")";
}
