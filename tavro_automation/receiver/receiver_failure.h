#pragma once

#include <string>

#include "common/frontend.h"

// The kinds of failure that keep the receiver from starting, as the user is told them.
enum class ReceiverFailureKind {
    port_invalid,       // the port text is not a whole number from 1 to 65535
    port_in_use,        // another program listens on the port
    port_refused,       // the system does not allow the port (or another program holds it exclusively)
    folder_unusable,    // the receive folder cannot be made
    folder_unwritable,  // the receive folder takes no new file
    other,
    serving_stopped,    // the running server's loop failed (after "FTP 서버 오류: ")
};

struct ReceiverFailure {
    ReceiverFailureKind kind = ReceiverFailureKind::other;
    std::string port;    // as given
    std::string folder;  // absolute
    std::string detail;  // the technical text, for support
    std::string free_port = {};  // for a port that cannot be had: one free at that moment
};

// One Korean sentence saying what failed and what to do, then the detail in parentheses;
// the text that follows "FTP 서버 시작 실패: ".
std::string receiver_failure_text(const ReceiverFailure& failure, Frontend frontend);
