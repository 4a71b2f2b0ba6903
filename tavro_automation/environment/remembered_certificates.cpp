#include "environment/remembered_certificates.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "environment/settings.h"
#include "platform/paths.h"
#include "platform/system_error.h"

namespace {

using json = nlohmann::ordered_json;

constexpr char HOSTS_KEY[] = "hosts";
constexpr char FINGERPRINT_KEY[] = "sha256";
constexpr char KEY_KEY[] = "spki_sha256";

json read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return json::object();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json content = json::parse(text, nullptr, false);
    if (!content.is_object()) return json::object();
    return content;
}

}  // namespace

std::filesystem::path remembered_certificates_file() { return SETTINGS_FILE.parent_path() / "tavro_certificates.json"; }

std::optional<RememberedCertificate> remembered_certificate(const std::filesystem::path& file,
                                                            const std::string& host) {
    const json content = read_file(file);
    const json hosts = content.value(HOSTS_KEY, json::object());
    if (!hosts.is_object() || !hosts.contains(host) || !hosts[host].is_object()) return std::nullopt;
    const json& entry = hosts[host];
    if (!entry.value(FINGERPRINT_KEY, json()).is_string() || !entry.value(KEY_KEY, json()).is_string())
        return std::nullopt;
    return RememberedCertificate{entry[FINGERPRINT_KEY].get<std::string>(), entry[KEY_KEY].get<std::string>()};
}

void remember_certificate(const std::filesystem::path& file, const std::string& host,
                          const RememberedCertificate& certificate) {
    // Visits of a device list run side by side: one reads, changes and writes the file
    // at a time, or a host that another remembered meanwhile would be lost.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    json content = read_file(file);
    if (!content.contains(HOSTS_KEY) || !content[HOSTS_KEY].is_object()) content[HOSTS_KEY] = json::object();
    content[HOSTS_KEY][host] = {{FINGERPRINT_KEY, certificate.sha256_fingerprint}, {KEY_KEY, certificate.spki_sha256}};
    if (const auto folder = file.parent_path(); !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw std::runtime_error("cannot create folder " + platform::path_to_utf8(folder) + ": " +
                                     platform::system_error_text(error));
    }
    platform::replace_file_atomically(file, content.dump(2) + "\n");
}
