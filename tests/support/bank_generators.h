#pragma once

#include <filesystem>

#include "base/value.h"

// Generators of full-size banks whose validators demand exact counts: the real banks are not part of the
// repository, so tests build complete valid ones and mutate them.
namespace zedo::testing {

/// A raw WPS choice bank of 400 valid records (120, 120, 80 and 80 per category, ids 1 to 400). The first
/// record names the question image "assets/wps_choice/q1.png"; when `image_root` is given that file is
/// written there as a small PNG.
base::Value make_wps_choice_bank(const std::filesystem::path& image_root = {});

/// A raw AI bank with the exact expected composition (200 single, 40 multiple and 16 fill questions over the
/// six categories). Each fill record names its own image "assets/ai/fill_N.png", written below `image_root`
/// when that is given.
base::Value make_ai_question_bank(const std::filesystem::path& image_root = {});

/// A raw subject-67 level-2 bank of 15 valid questions per component.
base::Value make_wps_office_level2_bank();

/// A small valid PNG file (a placeholder picture).
std::string tiny_png_bytes();

} // namespace zedo::testing
