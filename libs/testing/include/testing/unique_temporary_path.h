#pragma once
// Moved to temporary_folder.h; this header goes once no test includes it.
#include "testing/temporary_folder.h"
