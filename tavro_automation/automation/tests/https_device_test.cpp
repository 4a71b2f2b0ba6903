// Devices that serve their pages over HTTPS with a certificate of their own: the
// redirect from http:// is followed, https:// is tried where http:// gets nothing, and
// the self-signed certificate is remembered on first sight and compared afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "automation/automate.h"
#include "automation/device_certificate.h"
#include "test_certificate.h"
#include "visit_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where http:// gets nothing, https:// is tried on the same host: the port stays unless
// it is http's own.
TEST(HttpsAddress, IsTheSameHostAndPathOverHttps) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"http://10.0.0.5/", "https://10.0.0.5/"},
        {"http://10.0.0.5", "https://10.0.0.5"},
        {"HTTP://10.0.0.5:80/web/?a=1", "https://10.0.0.5/web/?a=1"},
        {"http://127.0.0.1:8080/", "https://127.0.0.1:8080/"},
        {"http://[fe80::1]:8080/x", "https://[fe80::1]:8080/x"},
        {"https://10.0.0.5/", std::nullopt},
        {"ftp://10.0.0.5/", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(https_address(url), expected) << url;
    EXPECT_EQ(url_host("https://Printer.Local:8443/web"), "printer.local");
    EXPECT_EQ(url_host("http://[fe80::1]:8080/"), "[fe80::1]");
}

struct HttpsCase {
    const char* name;
    const char* mode;  // the simulator's --https
};

void PrintTo(const HttpsCase& c, std::ostream* out) { *out << c.name; }

class HttpsDevice : public testing::TestWithParam<HttpsCase> {
protected:
    testing_support::TemporaryFolder temporary{"https-device"};
    const fs::path certificates = temporary / "settings" / "tavro_certificates.json";

    std::unique_ptr<SimulatedDevice> device(const TestCertificate& certificate,
                                            std::vector<std::string> more = {}) const {
        std::vector<std::string> arguments = {"--https", GetParam().mode, "--https-certificate",
                                              certificate.certificate.string(), "--https-key", certificate.key.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return std::make_unique<SimulatedDevice>(device_seed(address_book({folder_entry("스캔PC")})), arguments);
    }

    Lines visit(const SimulatedDevice& device, const std::string& operation, bool trust_new = false) const {
        VisitOptions options;
        options.browser_executable = TEST_BROWSER;
        options.headless = true;
        options.certificates_file = certificates;
        options.trust_new_certificate = trust_new;
        Lines lines;
        automate(run_values(device, operation, operation == "추가" ? "2층 PC" : "스캔PC"),
                 [&](const std::string& line) { lines.push_back(line); }, options);
        return lines;
    }

    std::string remembered_line(const SimulatedDevice& device) const {
        return "복합기(127.0.0.1:" + std::to_string(device.port()) + ")의 인증서를 기억했습니다 (SHA-256 ";
    }
};

TEST_P(HttpsDevice, FirstSightRemembersTheCertificateOnceAndLaterVisitsGoAheadQuietly) {
    const TestCertificate certificate = make_test_certificate(temporary.path(), "device");
    const auto printer = device(certificate);

    const Lines first = visit(*printer, "추가");

    ASSERT_GE(first.size(), 2u) << testing::PrintToString(first);
    EXPECT_TRUE(starts_with(first[0], remembered_line(*printer))) << first[0];
    EXPECT_EQ(Lines(first.begin() + 1, first.end()), success_lines("추가", "2층 PC")) << testing::PrintToString(first);
    EXPECT_FALSE(printer->entry("2층 PC").is_null());
    const std::string file = file_text(certificates);
    EXPECT_NE(file.find("\"127.0.0.1\""), std::string::npos) << file;
    // The log shows the fingerprint's start as the file holds it.
    const std::string shown = first[0].substr(remembered_line(*printer).size(), 23);
    EXPECT_NE(file.find(shown), std::string::npos) << shown << " not in " << file;
    EXPECT_EQ(file.find(ADMIN_PASSWORD), std::string::npos);

    const Lines later = visit(*printer, "삭제");

    EXPECT_EQ(later, success_lines("삭제", "스캔PC")) << "no second line about the certificate";
    EXPECT_TRUE(printer->entry("스캔PC").is_null());
}

TEST_P(HttpsDevice, ChangedCertificateStopsBeforeAnyLoginUntilItIsTrustedAnew) {
    const TestCertificate first = make_test_certificate(temporary.path(), "first");
    const TestCertificate second = make_test_certificate(temporary.path(), "second");
    {
        const auto printer = device(first);
        ASSERT_EQ(visit(*printer, "삭제").back(), "로그아웃 완료");
    }
    const std::string remembered = file_text(certificates);
    const auto replaced = device(second);

    const Lines stopped = visit(*replaced, "삭제");

    ASSERT_EQ(stopped.size(), 1u) << testing::PrintToString(stopped);
    EXPECT_TRUE(starts_with(stopped[0], "오류: 복합기(127.0.0.1:" + std::to_string(replaced->port()) +
                                            ")의 인증서가 지난번에 기억한 인증서와 다릅니다."))
        << stopped[0];
    EXPECT_NE(stopped[0].find("이어서 묻는 창에서 '예'를 눌러 새 인증서를 받아들이세요."), std::string::npos) << stopped[0];
    auto state = replaced->state();
    EXPECT_EQ(state["logins"], 0);
    EXPECT_EQ(state["failed_logins"], 0) << "nothing was typed into the device's pages";
    EXPECT_EQ(file_text(certificates), remembered);

    const Lines trusted = visit(*replaced, "삭제", /*trust_new=*/true);

    ASSERT_GE(trusted.size(), 2u) << testing::PrintToString(trusted);
    EXPECT_TRUE(starts_with(trusted[0], remembered_line(*replaced))) << trusted[0];
    EXPECT_EQ(trusted.back(), "로그아웃 완료");
    EXPECT_NE(file_text(certificates), remembered);
    EXPECT_EQ(visit(*replaced, "추가"), success_lines("추가", "2층 PC")) << "the new one is the remembered one now";
}

INSTANTIATE_TEST_SUITE_P(Modes, HttpsDevice,
                         testing::Values(HttpsCase{"RedirectFromHttp", "redirect"}, HttpsCase{"HttpsOnly", "only"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that sends the browser to another host whose certificate the system does not
// trust: that certificate is neither accepted nor remembered.
TEST(HttpsDeviceElsewhere, UntrustedCertificateOfAnotherHostIsNeverAccepted) {
    testing_support::TemporaryFolder temporary{"https-elsewhere"};
    const TestCertificate certificate = make_test_certificate(temporary.path(), "other");
    SimulatedDevice printer(device_seed(),
                            {"--https", "redirect", "--https-certificate", certificate.certificate.string(), "--https-key",
                             certificate.key.string(), "--https-redirect-host", "localhost"});
    VisitOptions options;
    options.browser_executable = TEST_BROWSER;
    options.headless = true;
    options.certificates_file = temporary / "tavro_certificates.json";
    Lines lines;

    automate(run_values(printer, "추가", "스캔PC"), [&](const std::string& line) { lines.push_back(line); }, options);

    ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_TRUE(starts_with(lines[0], "오류: 복합기(127.0.0.1:" + std::to_string(printer.port()) +
                                          ")가 다른 주소(localhost)로 연결을 넘겼는데"))
        << lines[0];
    EXPECT_FALSE(fs::exists(options.certificates_file));
    EXPECT_EQ(printer.state()["logins"], 0);
}

}  // namespace
