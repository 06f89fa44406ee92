#pragma once

namespace zedo::shell {
class BankLoaderTable;
}

namespace zedo::internet_tools {

/// Registers the loaders of the banks this folder reads with the content registry's loader table: the Windows
/// file operation bank ("wps_basic_operation") and the internet bank ("wps_web"), each read from its file under
/// the subject's content root.
void register_bank_loaders(shell::BankLoaderTable& table);

} // namespace zedo::internet_tools
