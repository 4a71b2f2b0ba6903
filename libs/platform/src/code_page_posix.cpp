#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/text.h"

namespace platform {
namespace {

// One iconv descriptor, closed on every path.
class Converter {
public:
    explicit Converter(const char* from) : cd(iconv_open("UTF-8", from)) {}
    ~Converter() { if (valid()) iconv_close(cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd; }
private:
    iconv_t cd;
};

}  // namespace

std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page) {
    // Linux systems speak UTF-8; the "ANSI" page of a Linux process is UTF-8 itself.
    if (code_page == ANSI_CODE_PAGE || code_page == 65001) {
        if (!is_valid_utf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    std::string name = code_page == KOREAN_CODE_PAGE ? "CP949" : "CP" + std::to_string(code_page);
    Converter converter(name.c_str());
    if (!converter.valid()) return std::nullopt;
    std::string input(bytes);
    std::string output(input.size() * 4 + 4, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    if (iconv(converter.get(), &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    output.resize(output.size() - out_left);
    return output;
}

}  // namespace platform
