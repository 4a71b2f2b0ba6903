#include "console_output.h"

#include <windows.h>

void prepare_console_output() { SetConsoleOutputCP(CP_UTF8); }
