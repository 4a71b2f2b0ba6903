#include <stdlib.h>

#include "testing/temporary_folder.h"

namespace testing_support {

void TemporaryFolder::make_tmpdir() {
    if (!tmpdir_set) {
        if (const char* old = ::getenv("TMPDIR")) previous_tmpdir = old;
        tmpdir_set = true;
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

void TemporaryFolder::restore_tmpdir() {
    if (previous_tmpdir)
        ::setenv("TMPDIR", previous_tmpdir->c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace testing_support
