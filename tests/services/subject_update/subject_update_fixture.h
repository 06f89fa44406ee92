#pragma once

// Shared pieces of the subject update tests: the shell's package validation wired in as the services' injected
// validator, the demo content's release entry points, and a signed-in token from the local stand-in server.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "platform/https_client.h"
#include "services/subject_update/subject_update_service.h"
#include "shell/subject_content.h"
#include "support/dev_server_process.h"
#include "support/source_tree.h"

namespace zedo::services::testing_subject {

namespace fs = std::filesystem;
using base::Value;

/// The demo content folder of the repository.
inline fs::path demo_content() {
    return zedo::testing::demo_content_root();
}

/// The release map of the demo content, validated by the shell.
inline const Value& demo_release_map() {
    static const Value map = shell::load_subject_release_map(demo_content() / "subject_release_map.json");
    return map;
}

/// The shell's full package validation against the demo release map.
inline SubjectPackageValidator shell_validator() {
    return [](const std::string& code, const fs::path& root, const Value& entrypoints) {
        shell::validate_subject_package(code, root, entrypoints, demo_release_map());
    };
}

/// Code to entry points, for every subject of the demo release map.
inline SubjectReleaseEntrypoints demo_entrypoints() {
    SubjectReleaseEntrypoints entrypoints;
    for (const auto& [code, declaration] : demo_release_map().get("subjects")->as_map()) {
        entrypoints.emplace(code.as_text(), *declaration.get("entrypoints"));
    }
    return entrypoints;
}

/// Signs a fresh account in through the SMS endpoints and returns its bearer token.
inline std::string sign_in(const zedo::testing::DevServerProcess& server, const std::string& phone = "13800138000") {
    return server.sign_in(phone);
}

} // namespace zedo::services::testing_subject
