/*
 * Supplies office question banks to two separate consumers: the shell's loader table passed in,
 * and the mock exam's own default loaders, which are not entered in that table.
 */
#include "app/office_bank_loaders_start.h"

#include "mock_exam/office/paper.h"
#include "pages/office/sessions.h"
#include "subjects/ms_office/word_bank.h"
#include "wps_spreadsheet_scoring/bank/wps_spreadsheet_bank.h"

namespace zedo::app {

void register_office_bank_loaders(shell::BankLoaderTable& table)
{
    pages::register_office_bank_loaders(table);
    // The lambda delays reading the bank until the loader is called.
    mock_exam::register_default_office_loader("wps_spreadsheet",
                                              [] { return wps_spreadsheet_scoring::load_wps_spreadsheet_bank(); });
    mock_exam::register_default_office_loader("ms_word", [] { return subjects::load_ms_word_bank(); });
}

} // namespace zedo::app
