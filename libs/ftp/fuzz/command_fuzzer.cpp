// Feeds arbitrary bytes as a command line through the parser and then the path
// resolver, and checks what must always hold: a normalised virtual path and a real
// path inside the home, whatever the input.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "command_line.h"
#include "ftp/path_resolver.h"

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) std::abort();
}

// A home with a subfolder, a link inside and a link leading out.
struct Home {
    fs::path root = fs::temp_directory_path() / ("tavro-ftp-fuzz-" + std::to_string(::getpid()));
    fs::path home = root / "home";
    fs::path real;
    Home() {
        fs::create_directories(home / "sub");
        fs::create_directories(root / "outside");
        std::error_code ec;
        fs::create_directory_symlink(root / "outside", home / "out", ec);
        fs::create_directory_symlink(home / "sub", home / "in", ec);
        real = fs::canonical(home);
    }
    ~Home() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

bool inside(const fs::path& path, const fs::path& home) {
    auto p = path.begin();
    for (auto h = home.begin(); h != home.end(); ++h, ++p) {
        if (p == path.end() || *p != *h) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Home home;
    std::string raw(reinterpret_cast<const char*>(data), size);
    auto line = ftp::parse_command_line(raw);
    if (!line) return 0;
    require(!line->verb.empty() && line->verb.size() <= 8);
    require(line->argument.find_first_of(std::string("\0\r\n", 3)) == std::string::npos);

    for (const char* cwd : {"/", "/sub", "/in"}) {
        auto normal = ftp::normalize_virtual_path(cwd, line->argument);
        require(normal.has_value());
        const std::string& v = *normal;
        require(!v.empty() && v.front() == '/');
        require(v == "/" || v.back() != '/');
        require(v.find("//") == std::string::npos && v.find('\\') == std::string::npos);
        require(v.find("/../") == std::string::npos && v.find("/./") == std::string::npos);
        require(v.size() < 3 || v.compare(v.size() - 3, 3, "/..") != 0);

        // The Windows name rules must take any name without fault, and never pass a separator.
        for (std::size_t at = 1; at < v.size();) {
            std::size_t end = v.find('/', at);
            std::string name = v.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (!ftp::windows_name_problem(name)) require(name.find_first_of(":\\<>|?*\"") == std::string::npos);
            at = end == std::string::npos ? v.size() : end + 1;
        }

        auto resolved = ftp::resolve_in_home(home.home, cwd, line->argument);
        if (resolved) {
            require(resolved->virtual_path == v);
            require(inside(resolved->real, home.real));
        }
    }
    return 0;
}
