// platform_test_child MODE [ARGS...]
//   echo ARGS...    each argument on its own line of standard output, then "err" on standard error
//   exit N          exits with status N
//   sleep MS        sleeps MS milliseconds
//   tree MS PIDFILE starts "sleep MS" as a grandchild, writes its id to PIDFILE, sleeps too
//   own FILE        creates FILE with an owner lock and ends without letting go of it
//   copy FROM TO    copies the file FROM (read as it is now, /proc/self/status say) to TO
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/owner_lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

static int run(const std::vector<std::string>& args, const std::string& self) {
    if (args.empty()) return 64;
    const std::string& mode = args[0];
    if (mode == "echo") {
        for (std::size_t i = 1; i < args.size(); ++i) std::printf("%s\n", args[i].c_str());
        std::fprintf(stderr, "err\n");
        return 0;
    }
    if (mode == "exit" && args.size() > 1) return std::atoi(args[1].c_str());
    if (mode == "sleep" && args.size() > 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(args[1].c_str())));
        return 0;
    }
    if (mode == "tree" && args.size() > 2) {
        platform::start_process(self, {"sleep", args[1]});
        std::ofstream(platform::utf8_to_path(args[2])) << getpid();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(args[1].c_str())));
        return 0;
    }
    if (mode == "own" && args.size() > 1) {
        auto lock = platform::OwnerLock::create(platform::utf8_to_path(args[1]));
        std::_Exit(lock ? 0 : 1);
    }
    if (mode == "copy" && args.size() > 2) {
        std::ifstream from(platform::utf8_to_path(args[1]), std::ios::binary);
        std::ofstream(platform::utf8_to_path(args[2]), std::ios::binary) << from.rdbuf();
        return 0;
    }
    return 64;
}

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(platform::to_utf8(argv[i]));
    return run(args, platform::to_utf8(argv[0]));
}
#else
int main(int argc, char** argv) {
    return run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
#endif
