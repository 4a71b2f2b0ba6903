// Does to an arriving upload what an antivirus scanner does to every new file: opens it
// without delete sharing and holds it a while. Arguments: the folder, how many
// milliseconds to hold, and a marker file written once the upload is held.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    std::wstring folder = argv[1];
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\.ftp-upload-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 3;
    FindClose(search);
    HANDLE held = CreateFileW((folder + L"\\" + found.cFileName).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 4;
    HANDLE marker = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(marker);
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    CloseHandle(held);
    return 0;
}
