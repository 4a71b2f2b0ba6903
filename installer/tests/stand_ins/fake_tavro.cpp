// Stand-in for Tavro.exe: records that it was started (working folder, arguments) and,
// when TAVRO_STAND_IN_LINGER_MS is set, stays running that long so that it can be ended.
#include <filesystem>

#include "stand_in_log.h"

int wmain(int argc, wchar_t** argv) {
    auto args = stand_in::arguments(argc, argv);
    args.insert(args.begin(), "cwd=" + platform::to_utf8(std::filesystem::current_path().wstring()));
    stand_in::record("Tavro.exe", args);
    std::wstring linger = stand_in::environment(L"TAVRO_STAND_IN_LINGER_MS");
    if (!linger.empty()) Sleep(static_cast<DWORD>(std::stoul(linger)));
    return 0;
}
