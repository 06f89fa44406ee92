// Feeds parsed JSON to the structure checks of every question bank loader (no asset root, so no file is read).
// A bank that is not well formed must be refused with a value error naming the fault; nothing else may come out.
#include <cstddef>
#include <cstdint>

#include "fuzz_json_input.h"
#include "internet_tools/wps_basic_operation_bank.h"
#include "internet_tools/wps_web_question_bank.h"
#include "subjects/ms_office/word_bank.h"
#include "subjects/office_chapters/bank.h"
#include "subjects/wps_banks/office_level2_bank.h"
#include "wps_presentation_scoring/bank/question_bank.h"
#include "wps_word_scoring/wps_word_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo;
    const auto bank = fuzz::parse_json_input(data, size);
    if (!bank) {
        return 0;
    }
    fuzz::refusal_allowed([&] { (void)wps_word_scoring::validate_wps_word_bank(*bank); });
    fuzz::refusal_allowed([&] { (void)wps_presentation_scoring::validate_wps_presentation_bank(*bank); });
    fuzz::refusal_allowed([&] { (void)subjects::validate_wps_chapter_bank(*bank); });
    fuzz::refusal_allowed([&] { (void)subjects::validate_wps_office_level2_bank(*bank); });
    fuzz::refusal_allowed([&] { (void)subjects::validate_ms_word_bank(*bank, std::nullopt, 1, false); });
    fuzz::refusal_allowed([&] { (void)internet_tools::validate_wps_web_question_bank(*bank); });
    fuzz::refusal_allowed([&] { (void)internet_tools::validate_wps_basic_operation_bank(*bank); });
    return 0;
}
