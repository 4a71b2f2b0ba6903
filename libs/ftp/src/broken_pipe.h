#pragma once

namespace ftp {

// A write that meets a peer that went away must fail with an error, not end the
// process (POSIX raises SIGPIPE for it): the server ignores that signal.
void keep_broken_pipes_from_ending_the_process();

}  // namespace ftp
