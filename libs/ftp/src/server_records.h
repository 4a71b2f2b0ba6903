#pragma once
// What the sessions of one server keep in common. Loop thread only.

#include "name_numbers.h"

namespace ftp {

struct ServerRecords {
    NameNumbers numbers;  // of numbered names, per folder and name
};

}  // namespace ftp
