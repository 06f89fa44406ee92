#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/value.h"
#include "mock_exam/exam_profile.h"
#include "mock_exam/office/contracts.h"
#include "mock_exam/paper_random.h"

// The frozen Level 1 paper (schema 3): drawn at random or composed of numbered sets, and checked completely
// without any bank.
namespace zedo::mock_exam {

using base::Value;

/// Returns a bank: the choice loader a map with `choice_questions`, the others a list of records.
using OfficeBankLoader = std::function<Value()>;

/// The loaders by bank adapter name, and the shipped presentation records the presentation rule compares with.
struct OfficeLoaders {
    std::map<std::string, OfficeBankLoader> banks;
    ShippedPresentationLookup shipped_presentation;
};

/// The loaders of the banks that ship with the application: choice, file operations, internet questions, WPS
/// documents and presentations, with the shipped presentation records for the presentation rule, and the loaders
/// registered with `register_default_office_loader` (the WPS spreadsheet and MS Word banks).
OfficeLoaders default_office_loaders();

/// Adds a default loader for a bank that this folder does not read itself; the composition root registers them
/// at start-up. A later registration of the same adapter name replaces the earlier one.
void register_default_office_loader(const std::string& adapter, OfficeBankLoader loader);

/// Loaders over the subject runtime's banks in the configuration (`_subject_choice_bank`,
/// `_subject_operation_banks`), each returning a fresh copy; the default loaders when either is not a map.
OfficeLoaders loaders_from_runtime_config(const Value& config);

/// The points of each question of a section, in hundredths: the floor share, the last also the remainder.
std::vector<std::int64_t> office_question_hundredths(double section_points, std::int64_t count);

/// Freezes the selected records (section code to list of records) into a snapshot; a pending section without a
/// selection becomes placeholders. Throws base::ValueError.
Value build_wps_paper_snapshot(const Value& config, const Value& selected_by_section, const std::string& strategy,
                               const Value& selections = Value::map());

/// A random paper. Throws base::ValueError (or base::KeyError for an unknown adapter).
Value draw_wps_mock_exam(const Value& config, const PaperRandom& random = {},
                         const std::optional<OfficeLoaders>& loaders = {});

/// Section code to the number of complete sets (1 for a pending section). `config` null takes subject 14's
/// checked block of the application's catalogue.
Value wps_custom_set_counts(const std::optional<OfficeLoaders>& loaders = {}, const Value& config = Value());

/// The paper of the chosen sets (section code to 1-based set number, all six codes).
Value build_wps_custom_paper(const Value& config, const Value& selections,
                             const std::optional<OfficeLoaders>& loaders = {});

/// Whether a stored paper is a complete, consistent paper of the subject (with `expected_count` questions when
/// given). Never throws.
bool valid_office_paper_snapshot(const Value& paper, std::string_view subject_code,
                                 std::optional<std::int64_t> expected_count = std::nullopt) noexcept;

} // namespace zedo::mock_exam
