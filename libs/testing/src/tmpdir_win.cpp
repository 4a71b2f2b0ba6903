#include <windows.h>

#include "platform/text.h"
#include "testing/temporary_folder.h"

namespace testing_support {

// Windows takes its temporary folder from TMP first.
void TemporaryFolder::make_tmpdir() {
    if (!tmpdir_set) {
        wchar_t old[MAX_PATH + 1];
        DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
        if (length > 0 && length <= MAX_PATH) previous_tmpdir = platform::to_utf8(old);
        tmpdir_set = true;
    }
    SetEnvironmentVariableW(L"TMP", folder.c_str());
}

void TemporaryFolder::restore_tmpdir() {
    SetEnvironmentVariableW(L"TMP", previous_tmpdir ? platform::to_wide(*previous_tmpdir).c_str() : nullptr);
}

}  // namespace testing_support
