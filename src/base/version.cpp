/*
 * Supplies the program version, with a fallback when the build defines none.
 */
#include "base/version.h"

#ifndef ZEDO_APP_VERSION
#define ZEDO_APP_VERSION "1.2.57"
#endif

namespace zedo::base {

std::string_view app_version() { return ZEDO_APP_VERSION; }

} // namespace zedo::base
