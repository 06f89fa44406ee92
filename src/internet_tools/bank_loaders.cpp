/*
 * Ties two bank names to the functions that read those banks. Registration reads nothing: each
 * loader builds its path from the request's content root and file name when it is called.
 */
#include "internet_tools/bank_loaders.h"

#include "base/paths.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_web_question_bank.h"
#include "shell/subject_bank_loaders.h"

namespace zedo::internet_tools {

void register_bank_loaders(shell::BankLoaderTable& table)
{
    table.register_loader("wps_basic_operation", [](const shell::BankLoadRequest& request) {
        return load_wps_basic_operation_bank(request.content_root / base::utf8_path(request.file));
    });
    table.register_loader("wps_web", [](const shell::BankLoadRequest& request) {
        return load_wps_web_question_bank(request.content_root / base::utf8_path(request.file));
    });
}

} // namespace zedo::internet_tools
