#pragma once

// Makes the console show the UTF-8 that tavroctl prints (Korean log lines). Nothing to
// do where the terminal speaks UTF-8 already.
void prepare_console_output();
