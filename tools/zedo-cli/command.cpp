/*
 * Holds the subcommand table as a function-local static, built on first use, so registrations in
 * other files can run in any start-up order.
 */
#include "command.h"

namespace zedo::cli {

std::map<std::string, Command>& commands()
{
    static std::map<std::string, Command> table;
    return table;
}

CommandRegistration::CommandRegistration(const std::string& name, std::string summary,
                                         std::function<int(const std::vector<std::string>&)> run)
{
    commands()[name] = Command{std::move(summary), std::move(run)};
}

} // namespace zedo::cli
