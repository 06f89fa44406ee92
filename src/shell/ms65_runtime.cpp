/*
 * Binds subject 65 to its own content root, both for a runtime already loaded and for package
 * validation. Each path asks get_ms65_source_root for the root first and then hands it to a loader
 * or validator, which callers may replace. A reloaded runtime is accepted only if its catalogue
 * passes the single-subject test.
 */
#include "shell/ms65_runtime.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/text.h"
#include "shell/subject_content.h"
#include "subjects/ms65/content.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

// A missing catalogue counts as a failed test, so such resources are reloaded or, if just loaded,
// rejected.
bool single_subject_catalog(const Value& resources) {
    const Value* catalog = resources.get("catalog");
    return catalog != nullptr && subjects::is_ms65_single_subject_catalog(*catalog);
}

} // namespace

std::optional<SubjectRuntimeContext> isolate_ms65_runtime(const SubjectRuntimeContext* runtime,
                                                          const SubjectContentLoader& content_loader) {
    if (runtime == nullptr || base::strip(runtime->code) != "65") {
        throw ValueError("MS65 operation adapter requires subject 65");
    }
    const Value* root_value = runtime->resources.is_map() ? runtime->resources.get("content_root") : nullptr;
    if (root_value == nullptr || !root_value->is_text() || root_value->as_text().empty()) {
        throw ValueError("MS65 runtime resources are missing");
    }
    // Made absolute and normalised so that the comparison with the selected root is not misled by
    // a relative spelling or "..".
    const fs::path root = fs::absolute(base::utf8_path(root_value->as_text())).lexically_normal();
    const fs::path selected = subjects::get_ms65_source_root(root);
    // Both conditions are needed: the right root may still come with a catalogue that fails the
    // test.
    if (selected == root && single_subject_catalog(runtime->resources)) {
        return std::nullopt;
    }
    Value loaded = content_loader ? content_loader("65", selected) : load_subject_content("65", selected);
    if (!loaded.is_map() || !single_subject_catalog(loaded)) {
        throw ValueError("MS65 operation loader returned foreign content");
    }
    // Copies the runtime first, then swaps in the new resources, leaving the caller's object
    // untouched.
    SubjectRuntimeContext isolated = *runtime;
    isolated.resources = std::move(loaded);
    return isolated;
}

Value validate_ms65_subject_package(const fs::path& content_root, const Value& entrypoints,
                                    const SubjectPackageValidator& validator) {
    const fs::path isolated = subjects::get_ms65_source_root(content_root);
    if (validator) {
        return validator("65", isolated, entrypoints);
    }
    return validate_subject_package("65", isolated, entrypoints);
}

} // namespace zedo::shell
