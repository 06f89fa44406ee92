#pragma once

#include <vector>

#include "wps_presentation_scoring/model/drawing.h"

namespace zedo::wps_presentation_scoring {

/// The run style of a `defRPr` or run properties element (empty text).
NodePtr read_run_style(const XmlElement* properties, const ModelNode* theme);
/// The spacing map of an `lnSpc`, `spcBef` or `spcAft` element: percent or points; null otherwise.
base::Value read_spacing(const XmlElement* element);
/// Level ("1" to "9") to the spacing map of that level's `lnSpc`, only where one exists.
Field read_list_line_spacings(const XmlElement* list_style);
/// Level to the run style of that level's `defRPr`, with its `line_spacing`.
Field read_shape_text_styles(const XmlElement* list_style, const ModelNode* theme);
/// Level to the mapped alignment of that level's properties, only where declared.
base::Value read_list_alignments(const XmlElement* list_style);
/// "title", "body", "other" to level to the run style's canonical fields plus `alignment`.
Field read_master_text_styles(const XmlElement* root, const ModelNode* theme);
/// "title", "body", "other" to their list-style line spacings.
Field read_master_line_spacings(const XmlElement* root);
/// One ParagraphModel per `p` child of a text body.
std::vector<NodePtr> read_paragraphs(const XmlElement* text_body, const ModelNode* theme);
/// The text an `hlinkClick` or `hlinkHover` sits on, looking no higher than `shape`; null when none.
base::Value hyperlink_anchor_text(const XmlElement& link, const XmlElement& shape);
/// A TableModel from a drawing `tbl`.
NodePtr read_table(const XmlElement& table, const ModelNode* theme);
/// Cached point texts of a chart `cat`, `val`, `xVal` or `yVal` element, by ascending point index.
base::Value read_chart_points(const XmlElement* element);
/// The header-and-footer flags of a slide, layout or master root.
NodePtr read_header_footer(const XmlElement& root);
/// PlaceholderModel list of the shapes that have a placeholder type.
Field read_placeholders(const std::vector<Field>& shapes);
/// The text of a paragraph element: runs and fields by their text, breaks as "\n".
std::string paragraph_text(const XmlElement& paragraph);

} // namespace zedo::wps_presentation_scoring
