#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "shell/subject_runtime.h"

namespace zedo::shell {

/// Makes a subject-65 runtime read from the subject's own isolated content. Returns nothing when the runtime
/// already does (its content root is the isolated root and its catalogue lists subject 65 alone), so the caller
/// keeps the very runtime it has; otherwise a new runtime with the same subject and profile whose resources are
/// loaded (default `load_subject_content`) from the isolated root and whose home configuration and state are
/// copies of the given runtime's. The given runtime is not changed. Raises ValueError ("MS65 operation adapter
/// requires subject 65", "MS65 runtime resources are missing", "MS65 operation loader returned foreign
/// content") and the errors of selecting the isolated root and of the loader.
std::optional<SubjectRuntimeContext> isolate_ms65_runtime(const SubjectRuntimeContext* runtime,
                                                          const SubjectContentLoader& content_loader = {});

/// A package validator: subject code, content root and entry points to the validated resources.
using SubjectPackageValidator =
    std::function<Value(std::string_view code, const std::filesystem::path& root, const Value& entrypoints)>;

/// The package validation of subject 65 (default `validate_subject_package`) run on the subject's isolated root
/// within `content_root` rather than on `content_root` itself. Raises the errors of selecting the isolated root
/// and those of the validator.
Value validate_ms65_subject_package(const std::filesystem::path& content_root, const Value& entrypoints,
                                    const SubjectPackageValidator& validator = {});

} // namespace zedo::shell
