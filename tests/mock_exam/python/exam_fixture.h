#pragma once

// A bound Python exam for the tests of its windows and rules: the generated bank as the runtime catalogue, the
// candidate and content roots in a test folder, and the attempt bound on the test's clock.

#include <filesystem>
#include <string>

#include "base/value.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/python/exam_start.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/python_bank_fixture.h"

namespace zedo::mock_exam::testing {

/// The standard Python configuration over `folder` with a deadline `minutes` after `clock`.
inline Value python_exam_test_config(const std::filesystem::path& folder, double clock, double minutes = 120,
                                     const Value& catalog = python_catalog())
{
    Value config = python_exam_config(Value());
    config.as_map().set("_subject_runtime_catalog", catalog);
    config.as_map().set("_mock_exam_candidate_root", (folder / "candidates").string());
    config.as_map().set("_subject_content_root", (folder / "content").string());
    config.as_map().set("_mock_exam_deadline_at", clock + minutes * 60);
    return config;
}

/// Binds the configuration's exam for `user` on the clock; gives the result.
inline ExamStartResult bind_test_python_exam(const ExamRepository& repository, Value& config, const Value& user,
                                             const double& clock, std::uint64_t seed)
{
    ExamStartContext context;
    context.repository = &repository;
    context.user = user;
    context.subject_code = "66";
    context.now = [&clock] { return clock; };
    context.random = seeded_random(seed);
    return bind_python_exam(config, context);
}

} // namespace zedo::mock_exam::testing
