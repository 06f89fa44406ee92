/*
 * Turns a scoring result and its rows into generic map and list values under fixed text keys. The
 * result converts its rows one by one in stored order, and branch_details is written only for a
 * row that holds it, so readers must treat that key as optional.
 */
#include "subjects/python/scoring_core.h"

namespace zedo::subjects {

using base::Value;

Value PythonScoringRow::to_value() const
{
    base::Map row{{"point_id", point_id},
                  {"description", description},
                  {"mode", mode},
                  {"relation_mode", relation_mode},
                  {"depends_on", depends_on},
                  {"score", score},
                  {"earned", earned},
                  {"target_file", target_file},
                  {"standard", standard},
                  {"candidate", candidate},
                  {"result", result}};
    if (branch_details) {
        row.set("branch_details", *branch_details);
    }
    return Value(std::move(row));
}

Value PythonScoringResult::to_value() const
{
    Value list = Value::list();
    for (const PythonScoringRow& row : rows) {
        list.append(row.to_value());
    }
    return Value(base::Map{{"score", score}, {"max_score", max_score}, {"rows", std::move(list)}});
}

} // namespace zedo::subjects
