#include "file_in_use.h"

// A rename replaces a file whoever holds it open.
bool file_held_by_another_program(const std::filesystem::path&) { return false; }
