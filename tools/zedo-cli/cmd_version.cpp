/*
 * Registers a subcommand that ignores its arguments, writes the program version and a line end to
 * standard output, and returns 0.
 */
#include <iostream>

#include "base/version.h"
#include "command.h"

namespace {

const zedo::cli::CommandRegistration registration("version", "print the program version",
                                                  [](const std::vector<std::string>&) {
                                                      std::cout << zedo::base::app_version() << "\n";
                                                      return 0;
                                                  });

} // namespace
