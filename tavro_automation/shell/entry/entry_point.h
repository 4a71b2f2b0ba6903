#pragma once
// The platform's entry point (entry_point_posix.cpp: main; entry_point_win.cpp: wWinMain)
// hands UTF-8 arguments to tavro_main, which the program and its test build define.

#include <string>
#include <vector>

// The arguments after the program's name.
int tavro_main(const std::vector<std::string>& arguments);

// Tells the user why the program could not start: standard error on Linux, a message
// box on Windows, where the program has no console.
void report_start_failure(const std::string& text);
