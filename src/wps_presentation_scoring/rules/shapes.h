#pragma once

// Checks of the expected-value shapes that the static rule check shares between rule types.

#include <string>

#include "base/value.h"

namespace zedo::wps_presentation_scoring::shapes {

void run_style(const base::Value& value, const std::string& label = "text_run expected");
/// A paragraph; `with_runs` admits `runs` (table-style cells).
void paragraph(const base::Value& value, const std::string& label = "paragraph expected", bool with_runs = false);
void geometry(const base::Value& value, const std::string& label);
void fill(const base::Value& value);
void outline(const base::Value& value, const std::string& label = "shape_outline expected");
void effects(const base::Value& value, const std::string& label);
void placeholder_list(const base::Value& value, const std::string& label);
void header_footer(const base::Value& value, const std::string& label);
void text_map(const base::Value& value, const std::string& label);
/// Placeholder type (or category when `categories`) to level "1".."9" to run style.
void text_styles(const base::Value& value, const std::string& type, bool categories);
void design_template(const base::Value& value);
void page_size(const base::Value& value);
void table_dimensions(const base::Value& value);
void table_style(const base::Value& value);
void table_merges(const base::Value& value);
void series_list(const base::Value& value, const std::string& type);
void smartart(const base::Value& value);
void hyperlink(const base::Value& value);
void animation(const base::Value& value);
void transition(const base::Value& value);
/// Playback of `type` ("audio" or "video").
void playback(const base::Value& value, const std::string& type);
void comment(const base::Value& value, const std::string& label);
/// Show, view, print or presentation settings of the rule `type`.
void settings(const base::Value& value, const std::string& type);

} // namespace zedo::wps_presentation_scoring::shapes
