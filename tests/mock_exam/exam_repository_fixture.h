#pragma once

#include <filesystem>
#include <string>

#include "base/value.h"
#include "mock_exam/attempt_store.h"

namespace zedo::mock_exam::testing {

/// An attempt store in `folder` (its "mock_exam.db") whose clock reads `clock`, which the test moves, and which
/// records no snapshots or events: the tests look at the store itself.
inline ExamRepository quiet_repository(const std::filesystem::path& folder, const double& clock)
{
    ExamRepositoryOptions options;
    options.path = folder / "mock_exam.db";
    options.now = [&clock] { return clock; };
    options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
    options.event_recorder = [](const std::string&, const base::Value&, const std::string&) {};
    return ExamRepository(options);
}

} // namespace zedo::mock_exam::testing
