#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "environment/local_address.h"
#include "environment/printers.h"
#include "platform/paths.h"
#include "testing/eventually.h"
#include "testing/processes.h"
#include "testing/temporary_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

namespace {

using testing_support::eventually;
using testing_support::process_alive;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void set_variable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    SetEnvironmentVariableW(platform::utf8_to_path(name).c_str(), platform::utf8_to_path(value).c_str());
    _wputenv_s(platform::utf8_to_path(name).c_str(), platform::utf8_to_path(value).c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}


// Puts the PowerShell stand-in first on the search path, with a reply file.
class PowerShellStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char separator =
#ifdef _WIN32
            ';';
#else
            ':';
#endif
        set_variable("PATH", std::string(STAND_IN_FOLDER) + separator +
                                 platform::environment_variable("PATH").value_or(""));
    }
    void reply_with(std::string_view content) {
        auto file = folder / "reply.json";
        std::ofstream(file, std::ios::binary) << content;
        set_variable("TAVRO_STAND_IN_REPLY", platform::path_to_utf8(file));
    }
    testing_support::TemporaryFolder temporary{"tavro-printers"};
    const fs::path& folder = temporary.path();
};


TEST_F(PowerShellStandIn, KeepsPrintersWithAHostAddressInOrder) {
    struct Case { const char* what; std::string output; std::vector<PrinterInfo> printers; };
    const Case cases[] = {
        {"no printer", "", {}},
        {"white space", " \r\n", {}},
        {"one bare object", R"({"Name":"RICOH MP C3004","IP":"10.1.2.3"})", {{"RICOH MP C3004", "10.1.2.3"}}},
        {"several, null and empty IPs dropped",
         R"([{"Name":"USB","IP":null},{"Name":"Office","IP":"printer.local"},{"Name":"WSD","IP":""},)"
         R"({"Name":"NoPort"},{"Name":"Second","IP":"10.0.0.9"},{"Name":"Again","IP":"10.0.0.9"}])",
         {{"Office", "printer.local"}, {"Second", "10.0.0.9"}, {"Again", "10.0.0.9"}}},
        {"invalid JSON", R"([{"Name":"x","IP":"1.2.3.4"})", {}},
        {"a number", "42", {}},
        {"an array of non-objects", R"(["1.2.3.4", 5])", {}},
    };
    for (const auto& c : cases) {
        reply_with(c.output);
        EXPECT_EQ(c.printers, installed_printers()) << c.what;
    }
}

TEST_F(PowerShellStandIn, AQueryThatHangsIsKilledAfterTenSeconds) {
    auto pid_file = folder / "pid";
    set_variable("TAVRO_STAND_IN_PID", platform::path_to_utf8(pid_file));
    // Far longer than the query's limit, so a query left to end by itself shows.
    set_variable("TAVRO_STAND_IN_REPLY", "sleep:60000");
    auto begin = std::chrono::steady_clock::now();
    auto printers = installed_printers();
    auto took = std::chrono::steady_clock::now() - begin;
    set_variable("TAVRO_STAND_IN_PID", "");
    EXPECT_TRUE(printers.empty());
    EXPECT_GE(took, 9500ms);
    EXPECT_LT(took, 30s) << "ended by the query's limit, not by the stand-in";
    long pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(eventually([&] { return !process_alive(pid); }, 5s, "the stand-in ends")) << "stand-in " << pid;
}

TEST(CupsPrinters, TakesTheHostOfNetworkDeviceUris) {
    const std::string output =
        "device for Office_MFP: ipp://10.0.0.5:631/ipp/print\n"
        "device for Raw: socket://[fe80::1]:9100\n"
        "device for Queue: lpd://user@queue.example/lp\r\n"
        "device for PDF: cups-pdf:/\n"
        "device for USB: usb://Maker/Model?serial=1\n"
        "장치 Web: https://printer.local/\n";
    std::vector<PrinterInfo> expected = {
        {"Office_MFP", "10.0.0.5"}, {"Raw", "fe80::1"}, {"Queue", "queue.example"}, {"Web", "printer.local"}};
    EXPECT_EQ(expected, parse_cups_device_list(output));
}

TEST(LocalAddress, RoutesTowardsTheGivenHostOnly) {
    EXPECT_EQ("127.0.0.1", current_ip("127.0.0.1"));
    EXPECT_EQ("", current_ip("not a host name"));
}

// 192.0.2.1 is reserved for documentation, never a PC's.
TEST(LocalAddress, OwnAddressesAreThoseOfThePCsInterfaces) {
    EXPECT_TRUE(is_own_address("127.0.0.1"));
    EXPECT_FALSE(is_own_address("192.0.2.1"));
    EXPECT_FALSE(is_own_address("localhost")) << "IPv4 text only";
    for (const char* ipv4 : {"10.0.0.7", "0.0.0.0", "255.255.255.255", "192.168.100.20"})
        EXPECT_TRUE(is_ipv4_address(ipv4)) << ipv4;
    for (const char* other : {"10.0.7", "10.0.0.7.1", "10.0.0.256", "010.0.0.7", "10..0.7", "10.0.0.", "fe80::1",
                              "scanpc.local", "", "10.0.0.7 ", "1234.0.0.1"})
        EXPECT_FALSE(is_ipv4_address(other)) << other;
}

}  // namespace
