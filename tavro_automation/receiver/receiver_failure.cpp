// What the user reads when the receiver cannot start: one sentence per kind of failure.
#include "receiver/receiver_failure.h"

#include <map>

#include "common/failure_sentence.h"

namespace {

const std::map<ReceiverFailureKind, FailureForm> TEXTS = {
    {ReceiverFailureKind::port_invalid,
     {"FTP 포트 번호가 올바르지 않습니다: \"{port}\". {setting}에 1부터 65535까지의 수를 넣으세요.", "'FTP 포트' 칸",
      "--port 옵션"}},
    {ReceiverFailureKind::port_in_use,
     {"다른 프로그램이 포트 {port}번을 쓰고 있어 FTP 서버를 열 수 없습니다. 그 프로그램을 끄거나 {setting}에 다른 "
      "포트(예: {free_port})를 넣으세요.",
      "'FTP 포트' 칸", "--port 옵션"}},
    {ReceiverFailureKind::port_refused,
     {"이 PC가 포트 {port}번을 허용하지 않거나 다른 프로그램이 그 포트를 차지하고 있어 FTP 서버를 열 수 없습니다. "
      "{setting}에 다른 포트(예: {free_port})를 넣으세요.",
      "'FTP 포트' 칸", "--port 옵션"}},
    {ReceiverFailureKind::folder_unusable,
     {"수신 폴더를 만들 수 없습니다: {folder}. 폴더 이름과 권한을 확인하거나 {setting} 다른 폴더를 고르세요.",
      "'저장 폴더'의 '찾기' 버튼으로", "--folder 옵션으로"}},
    {ReceiverFailureKind::folder_unwritable,
     {"수신 폴더에 파일을 쓸 수 없습니다: {folder}. 폴더의 쓰기 권한을 확인하거나 {setting} 다른 폴더를 고르세요.",
      "'저장 폴더'의 '찾기' 버튼으로", "--folder 옵션으로"}},
    {ReceiverFailureKind::serving_stopped,
     {"스캔 수신이 멈췄습니다. {setting} 다시 시작하세요.", "'저장 폴더'의 '찾기'로 폴더를 다시 고르거나 Tavro를",
      "tavroctl receive를"}},
    {ReceiverFailureKind::other,
     {"{setting} 다시 시작하고, 같은 오류가 나면 지원 담당자에게 문의하세요.", "Tavro를", "tavroctl receive를"}},
};

}  // namespace

std::string receiver_failure_text(const ReceiverFailure& failure, Frontend frontend) {
    return failure_sentence(TEXTS.at(failure.kind), frontend,
                            {{"port", failure.port}, {"folder", failure.folder}, {"free_port", failure.free_port}},
                            failure.detail);
}
