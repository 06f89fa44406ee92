#pragma once

#include <functional>
#include <string>

#include "base/value.h"

namespace zedo::pages {

/// Points of a result's score units as the office score grid writes them (units, fixed mode).
using ReferenceScoreText = std::function<std::string(const base::Value&, bool)>;

} // namespace zedo::pages
