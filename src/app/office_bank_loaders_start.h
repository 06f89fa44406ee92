#pragma once

#include "shell/subject_bank_loaders.h"

namespace zedo::app {

/// Registers the office banks that the shell and the mock exam cannot read themselves: the WPS spreadsheet bank
/// as the content registry's "wps_spreadsheet" loader (the bank file of the subject's content root), and the WPS
/// spreadsheet and MS Word banks as default loaders of the mock exam (the shipped banks of the content root).
void register_office_bank_loaders(shell::BankLoaderTable& table);

} // namespace zedo::app
