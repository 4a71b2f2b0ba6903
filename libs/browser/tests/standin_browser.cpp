// Stands in for Edge where there is none (Windows tests under Wine): speaks just enough of
// the DevTools protocol on the browser's pipe descriptors 3 (reads) and 4 (writes) to show
// that the launch hands them over. Answers Browser.getVersion, StandIn.arguments and
// StandIn.variable (one variable of its environment), and
// ends on Browser.close or when the pipe closes. With TAVRO_STANDIN_STARTED naming a
// file, it makes that file first: tests see whether it was started at all.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/text.h"

using nlohmann::json;

namespace {

bool write_all(const std::string& text) {
    std::string framed = text;
    framed.push_back('\0');
    std::size_t done = 0;
    while (done < framed.size()) {
        auto n = ::write(4, framed.data() + done, static_cast<unsigned>(framed.size() - done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int serve(const json& arguments) {
    if (const char* marker = std::getenv("TAVRO_STANDIN_STARTED")) {
        if (std::FILE* file = std::fopen(marker, "w")) std::fclose(file);
    }
    std::string buffer;
    char chunk[4096];
    for (;;) {
        auto n = ::read(3, chunk, sizeof chunk);
        if (n <= 0) return 0;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = buffer.find('\0')) != std::string::npos) {
            json call = json::parse(buffer.substr(0, end), nullptr, false);
            buffer.erase(0, end + 1);
            if (!call.is_object()) continue;
            json reply = {{"id", call.value("id", 0)}};
            std::string method = call.value("method", "");
            if (method == "Browser.getVersion") reply["result"] = {{"product", "StandIn/1.0"}};
            else if (method == "StandIn.arguments") reply["result"] = {{"arguments", arguments}};
            else if (method == "StandIn.variable") {
                const char* value = std::getenv(call["params"].value("name", "").c_str());
                reply["result"] = {{"value", value ? json(value) : json(nullptr)}};
            }
            else if (method == "Browser.close") reply["result"] = json::object();
            else reply["error"] = {{"code", -32601}, {"message", "'" + method + "' wasn't found"}};
            if (!write_all(reply.dump())) return 1;
            if (method == "Browser.close") return 0;
        }
    }
}

// Windows programs here are built for wide arguments (-municode).
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    json arguments = json::array();
    for (int i = 1; i < argc; ++i) arguments.push_back(platform::to_utf8(argv[i]));
    return serve(arguments);
}
#else
int main(int argc, char** argv) {
    json arguments = json::array();
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    return serve(arguments);
}
#endif
