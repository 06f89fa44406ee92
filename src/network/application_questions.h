#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The network application questions: a topology diagram, router RG's route table of six rows and one to four
// further sub-questions. This module holds what is fixed about the route table and the figures of every number;
// the sub-question texts are question content.
namespace zedo::network {

/// One row of RG's route table: a fixed destination (no blank) or a blank, and the output port.
struct RouteTableRow {
    std::optional<std::string> fixed_destination;
    std::string suffix; ///< text right of the blank ("/30" in number 3's second row)
    std::string port;
};

/// A picture of the question: its path, the box it is scaled into, and its caption with the caption's indent.
struct ApplicationFigure {
    std::string path;
    int max_width = 0;
    int max_height = 0;
    std::string caption; ///< empty: none; dropped when the picture is missing
    int caption_indent = 0;
};

struct ApplicationPlan {
    int number = 0;
    ApplicationFigure topology;
    std::optional<ApplicationFigure> nat_figure; ///< number 3's figure (b)
    std::string table_title;
    std::vector<std::string> headers;
    std::vector<RouteTableRow> rows;
    int blank_count = 0; ///< all blanks of the question, the route table's included
    std::string note;    ///< the note after the last sub-question (numbers 1 to 3), else empty

    /// Blanks of the route table: 6, or 5 when its first row is fixed.
    int route_blank_count() const;
    /// The width at which the first label of a sub-question row wraps: 980 px, but 760 px in sub-question (2) of
    /// number 4, 860 px in (2) of number 5 and in (3) of numbers 7 and 8, so that their blanks fit beside them.
    int stem_wrap_width(const std::string& first_label) const;
};

/// The plan, absent outside application mode (page "应用题", subject "35") or for a number outside 1-36.
std::optional<ApplicationPlan> network_application_plan(const std::string& page_title, const std::string& subject_code,
                                                        const base::Value& question);

} // namespace zedo::network
