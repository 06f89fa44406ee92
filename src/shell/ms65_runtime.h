#pragma once

#include <optional>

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

} // namespace zedo::shell
