#include "receiver/upload_log.h"

#include <cstdio>

#include "ftp/path_resolver.h"

namespace {

constexpr const char* LOG_RECEIVED = "스캔 수신: ";
constexpr const char* LOG_RECEIVE_FAILED = "스캔 수신 실패: ";
constexpr const char* REASON_ABANDONED = "이전 실행에서 끊김";

std::string refusal_reason(const ftp::UploadReport& report) {
    switch (report.refusal) {
        case ftp::UploadRefusal::NONE: break;
        case ftp::UploadRefusal::HIDDEN_CHARACTERS:
            return "이름에 보이지 않는 문자나 제어 문자가 있어 받지 않음 - 프린터에서 파일 이름을 바꿔 다시 보내세요";
        case ftp::UploadRefusal::NOT_KEPT_TYPE:
            return "문서 형식이 아니라 받지 않음 - 받는 형식은 PDF, JPEG, TIFF, PNG, BMP, GIF, XPS, DOCX, XLSX, PPTX, "
                   "TXT, CSV와 확장자 없는 이름입니다. 프린터에서 이 중 한 형식으로 다시 보내세요";
        case ftp::UploadRefusal::UNDECODABLE_NAME:
            return "이름의 글자를 읽을 수 없음 (UTF-8도 한국어 코드 페이지 949도 아님) - 프린터에서 파일 이름을 바꿔 다시 보내세요";
        case ftp::UploadRefusal::DAILY_LIMIT:
            return "이 주소(" + report.peer + ")에서 오늘 받을 수 있는 양(파일 2,000개 또는 2 GB)을 넘어 내일까지 받지 않음 - 이 주소의 기기가 "
                   "복합기라면 Tavro에서 그 복합기를 설정하세요 (설정한 복합기에는 한도가 없습니다)";
        case ftp::UploadRefusal::LOW_DISK:
            return "수신 폴더의 디스크 공간이 부족해 받지 않음 (남은 공간이 전체의 5% 또는 2 GB 미만) - 필요 없는 파일을 "
                   "지우거나 '찾기'로 다른 드라이브의 폴더를 고르세요. 공간이 생기면 다시 받습니다";
        case ftp::UploadRefusal::TOO_LONG: return "이름이 너무 김 - 더 짧은 파일 이름으로 다시 보내세요";
        case ftp::UploadRefusal::NOT_STORABLE:
            return "이 PC에 저장할 수 없는 이름 - 프린터에서 파일 이름을 바꿔 다시 보내세요";
        case ftp::UploadRefusal::OUTSIDE_HOME: return "수신 폴더 밖을 가리키는 경로 - 프린터의 저장 경로를 확인하세요";
        case ftp::UploadRefusal::NOT_A_FILE:
            return "같은 이름의 폴더나 특수 파일이 있음 - 수신 폴더에서 그 이름을 비우거나 다른 이름으로 보내세요";
        case ftp::UploadRefusal::NO_FOLDER: return "저장할 폴더가 없거나 열 수 없음 - 수신 폴더와 프린터의 저장 경로를 확인하세요";
    }
    return "받지 않음";
}

std::string failure_reason(const ftp::UploadReport& report) {
    if (!report.kept_at.empty()) {
        return "데이터는 모두 받았으나 이름을 붙이지 못함 - 숨은 파일 " + ftp::shown_name(report.kept_at) +
               "의 이름을 직접 바꾸세요: " + report.detail;
    }
    switch (report.end) {
        case ftp::UploadEnd::STORED: return {};
        case ftp::UploadEnd::REFUSED: return refusal_reason(report);
        case ftp::UploadEnd::NO_DATA_CONNECTION: return "데이터 연결 없음";
        case ftp::UploadEnd::BROKEN: return "연결 끊김";
        case ftp::UploadEnd::TIMED_OUT: return "시간 초과";
        case ftp::UploadEnd::ABORTED: return "전송 중단";
        case ftp::UploadEnd::NO_ROOM: return "받는 도중 멈춤: " + refusal_reason(report);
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
        return LOG_RECEIVED + ftp::shown_name(report.path) + " (" + readable_size(report.bytes) + ")";
    }
    return LOG_RECEIVE_FAILED + ftp::shown_name(report.path) + " (" + failure_reason(report) + ")";
}

std::string abandoned_upload_log_line(const std::string& path) {
    return LOG_RECEIVE_FAILED + ftp::shown_name(path) + " (" + REASON_ABANDONED + ")";
}
