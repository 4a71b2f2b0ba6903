// What a child of Tavro inherits: the browser of a visit gets its pipe and nothing of the
// receiver or the activation channel, so a browser that outlives Tavro holds no port.
#include "app_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "ftp_test_client.h"
#include "testing/file_text.h"

namespace {

// The inodes of the listening TCP sockets of this machine ("0A" in /proc/net/tcp{,6}).
std::set<std::string> listening_socket_inodes() {
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (state == "0A") inodes.insert(inode);
        }
    }
    return inodes;
}

TEST_F(AppTest, TheVisitsBrowserInheritsNoListeningSocket) {
    const fs::path listed = folder / "descriptors.txt";
    const fs::path browser = folder / "browser-stand-in";
    // Lists what it was started with, then ends: the visit fails, as with a broken browser.
    std::ofstream(browser) << "#!/bin/sh\nfor fd in /proc/$$/fd/*; do readlink \"$fd\"; done > '" << listed.string()
                           << "'\nexit 1\n";
    fs::permissions(browser, fs::perms::owner_all);
    options.visit_options.browser_executable = browser;
    options.visit_options.headless = true;
    write_settings({{"ftp_folder", text(receive_folder)}});
    start({{"RICOH IM C3000", "127.0.0.1:9"}});
    // A session and a passive data connection of the receiver are open meanwhile.
    ftp_test::Client client(static_cast<std::uint16_t>(std::stoi(port_text)));
    client.login();
    auto data = client.open_passive();
    field("주소록 이름").type("스캔PC");
    window().yes_no_answers = {true};
    ASSERT_TRUE(button("삭제").click());
    wait_for_run_end();

    const std::string descriptors = testing_support::file_text(listed);
    ASSERT_NE(std::string::npos, descriptors.find("pipe:")) << descriptors;
    const auto listening = listening_socket_inodes();
    ASSERT_FALSE(listening.empty());
    for (const auto& target : lines_of(descriptors)) {
        if (target.rfind("socket:[", 0) != 0) continue;
        const std::string inode = target.substr(8, target.size() - 9);
        EXPECT_EQ(0u, listening.count(inode)) << "the browser holds a listening socket: " << descriptors;
    }
}

}  // namespace
#endif
