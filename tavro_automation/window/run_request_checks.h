#pragma once
// What a press of "추가", "수정" or "삭제" checks before it runs, without the window:
// its caller shows the warning or asks the question.

#include <optional>
#include <string>

#include "automation/run_values.h"

inline constexpr char RUN_REQUEST_WARNING_TITLE[] = "입력 확인";
inline constexpr char CONFIRM_TITLE[] = "실행 확인";

// Whether the operation writes the device's entry (추가, 수정), which names the form's port.
bool writes_entry(const std::string& operation);

// The warning that ends a press: a value it cannot run without (named by the window's
// labels: "'주소록 이름'을 입력하세요."), a port the receiver
// cannot listen on (the device's entry would never deliver, while the visit reports
// success), or a value the device cannot hold (run_value_check.h), naming its field.
// Empty when the values can run.
std::optional<std::string> run_request_warning(const RunValues& values);

// "'{entry_name}' 주소록을 {operation}하시겠습니까?"
std::string confirm_question(const std::string& entry_name, const std::string& operation);
