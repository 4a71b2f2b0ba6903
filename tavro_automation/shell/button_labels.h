#pragma once
// The words on the buttons of Tavro's message boxes, questions and folder chooser.

#include "gui/window.h"

inline const gui::ButtonLabels TAVRO_BUTTON_LABELS{
    .ok = "확인", .yes = "예", .no = "아니요", .cancel = "취소", .choose = "선택"};
