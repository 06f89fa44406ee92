#pragma once

// A selector on the built-in catalogue whose account services point at a closed loopback port, for tests that
// open subject homes directly.

#include <filesystem>
#include <memory>

#include "base/json.h"
#include "shell/home_configs.h"
#include "shell/ui/subject_selector.h"
#include "support/offline_selector.h"

namespace zedo::app::testing {

inline std::unique_ptr<shell::SubjectSelectorApp> offline_selector(const std::filesystem::path& dir)
{
    return std::make_unique<shell::SubjectSelectorApp>(zedo::testing::offline_selector_setup(dir));
}

/// The runtime of subject 66's home with the given operation banks (a JSON map) and its content root in `dir`.
inline shell::SubjectRuntimeContext python_home_runtime(const std::filesystem::path& dir, const char* operation_banks)
{
    shell::SubjectRuntimeContext runtime;
    runtime.code = "66";
    runtime.subject = {"66", "二级Python", "二级", false, ""};
    runtime.profile = shell::subject_profile_for("66");
    runtime.home_config = shell::home_config_for_subject("66");
    runtime.resources = base::json::parse(R"({"content_root": "", "choice_bank": {}, "chapter_banks": {}})");
    runtime.resources.as_map()["operation_banks"] = base::json::parse(operation_banks);
    runtime.resources.as_map()["content_root"] = (dir / "content").string();
    return runtime;
}

} // namespace zedo::app::testing
