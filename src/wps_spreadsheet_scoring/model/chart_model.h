#pragma once

#include <string>

#include "base/value.h"
#include "wps_spreadsheet_scoring/model/builders.h"

namespace zedo::wps_spreadsheet_scoring {

/// The chart record of one `c:chart` reference in a drawing anchor.
base::Value chart_model(ModelContext& context, const Element& reference, const base::Value& drawing_rels,
                        const base::Value& anchor);

/// The related-style record of a chart's chart-style ("chartStyle") or colour-style ("chartColorStyle")
/// relationship, or null. Raises XlsxPackageError for an external or missing part and a wrong root or id.
base::Value related_style_model(ModelContext& context, const base::Value& chart_rels, std::string_view relationship,
                                std::string_view root_name);

/// The SHA-256 of the structural text of an element: tag, attributes in name order, trimmed text and tails,
/// children in order; namespace prefixes and attribute order in the file do not change it.
std::string structural_sha256(const Element& root);

/// The chart style record (`style`): legacy and extended style values and the built-in style number shown to
/// the user, with the evidence it was recognised by.
base::Value chart_style_record(const Element& chart_space, const base::Value& chart_style, const base::Value& producer);

/// The document producer: the application named in the package's extended properties and its family.
base::Value document_producer(ModelContext& context);

} // namespace zedo::wps_spreadsheet_scoring
