#pragma once

// The program whose user reads a failure's text: its advice names the place to change
// a setting there (a field of the window, or an option of tavroctl).
enum class Frontend { window, command_line };
