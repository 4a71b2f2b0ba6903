#include "console_output.h"

void prepare_console_output() {}
