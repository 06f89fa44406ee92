#pragma once

// Question rows shared by the learning-record tests.

#include <string>

#include "base/value.h"

namespace zedo::services::testing_learning {

/// Seven question rows, each with a 1,024-character Chinese answer: fifty records of them pass the upload
/// body budget, so the budget, not the fifty-record limit, ends a batch.
inline base::Value::Items large_answer_rows()
{
    std::string answer;
    for (int i = 0; i < 1024; ++i) {
        answer += "答";
    }
    base::Value::Items rows;
    for (int q = 0; q < 7; ++q) {
        rows.push_back(base::Value(base::Map{{"id", std::to_string(q)}, {"answer", answer}}));
    }
    return rows;
}

} // namespace zedo::services::testing_learning
