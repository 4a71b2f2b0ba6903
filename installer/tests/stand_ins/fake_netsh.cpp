// Stand-in for netsh: records its arguments and succeeds.
#include "stand_in_log.h"

int wmain(int argc, wchar_t** argv) {
    stand_in::record("netsh", stand_in::arguments(argc, argv));
    return 0;
}
