#pragma once

#include <string>

// The record of one run: ten text values, every one exactly as typed (the port too).
// Built on the GUI thread at a button press, then handed whole to the worker.
struct RunValues {
    std::string url;
    std::string entry_name;
    std::string ftp_server;
    std::string ftp_port;
    std::string operation;  // "추가", "수정" or "삭제"
    std::string ftp_folder;
    std::string login_id;
    std::string login_password;
    std::string ftp_user;
    std::string ftp_password;
};
