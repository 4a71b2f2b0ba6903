#pragma once

#include <filesystem>

// Whether another program holds the file so that it cannot be replaced: on Windows one
// that opened it without sharing its deletion, as Excel does with an open workbook.
// False where the system lets a held file be replaced, and for a file that is not there.
bool file_held_by_another_program(const std::filesystem::path& file);
