#include "test_certificate.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

TestCertificate make_test_certificate(const std::filesystem::path& folder, const std::string& name) {
    const TestCertificate made{folder / (name + ".crt"), folder / (name + ".key")};
    const std::vector<std::string> argv = {
        "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", made.key.string(), "-out", made.certificate.string(), "-days", "2", "-subj", "/CN=" + name,
        "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"};
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot start openssl");
    if (child == 0) {
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // Its chatter is of no use to the test.
        if (::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(127);
        ::execvp("openssl", args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl could not make a test certificate (exit " + std::to_string(status) + ")");
    return made;
}
