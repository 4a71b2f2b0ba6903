#pragma once

#include <cstdio>
#include <string>

// Where a command prints: standard output and standard error in the program, files of
// their own in tests.
struct CommandOutput {
    std::FILE* out = stdout;
    std::FILE* error = stderr;
};

// One whole line on the file, flushed at once. Lines that several threads print at the
// same time follow one another, never mixed within a line.
void print_line(std::FILE* file, const std::string& line);
