#pragma once

// The common ground of the window tests: a temporary work root with one extracted internet session and
// scripted prompts that answer in place of a user.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "../bank_fixture.h"
#include "internet_tools/wps_web_session.h"
#include "scripted_prompts.h"
#include "support/temp_dir.h"

namespace zedo::internet_tools::testing {

/// A test on question `Ordinal` of the synthetic internet bank (internal id `Ordinal` × 101), its resources
/// extracted before the test body runs.
template <std::int64_t Ordinal> class SessionTest : public ::testing::Test {
protected:
    zedo::testing::TempDir dir;
    std::shared_ptr<WpsWebSession> session =
        std::make_shared<WpsWebSession>(dir / "web", web_record(Ordinal, Ordinal * 101));
    ScriptedPrompts prompts;

    void SetUp() override { session->extract_resources(); }
};

} // namespace zedo::internet_tools::testing
