#pragma once

#include "base/file_read.h"

namespace zedo::services {

// The bounded reader lives in base so that every layer shares it; services keeps its old name.
using base::read_small_file;

} // namespace zedo::services
