#include "broken_pipe.h"

namespace ftp {

// Windows has no SIGPIPE: a write to a closed peer fails with an error.
void keep_broken_pipes_from_ending_the_process() {}

}  // namespace ftp
