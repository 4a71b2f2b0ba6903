#include <cstdio>

#include "shell/entry/entry_point.h"

void report_start_failure(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

int main(int argc, char** argv) { return tavro_main(std::vector<std::string>(argv + 1, argv + argc)); }
