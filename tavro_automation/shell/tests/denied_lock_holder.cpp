// Holds a named mutex whose security descriptor refuses everyone, as an instance started
// "as administrator" looks to a start by the normal user: CreateMutexW of the same name
// then fails with ERROR_ACCESS_DENIED. Prints "held" and waits until it is ended.
#include <windows.h>
#include <sddl.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1,
                                                              &attributes.lpSecurityDescriptor, nullptr)) {
        std::printf("cannot make the security descriptor: %lu\n", GetLastError());
        return 1;
    }
    if (!CreateMutexW(&attributes, FALSE, argv[1])) {
        std::printf("cannot create the mutex: %lu\n", GetLastError());
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
