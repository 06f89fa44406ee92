#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "shell/subject_runtime.h"

// The selector's subject list (`subject_directory`): the subjects and levels it shows, and the version badge
// of each subject.
namespace zedo::shell {

/// `LEVELS` and `SUBJECTS` of the selector.
struct SelectorCatalog {
    std::vector<std::string> levels;
    std::vector<Subject> subjects;
};

/// The rows of the built-in catalogue in their order, limited to registered codes, each with code, name,
/// level, featured and template taken from the installed catalogue's row of the same code where that row has
/// the member; the built-in levels that at least one row uses. A row whose level is not a built-in level is
/// left out; a subject only the installed catalogue lists is not shown.
SelectorCatalog build_selector_catalog(const base::Value& catalog);

/// The subject record (a map) of a selector subject, as `build_subject_runtime` takes it.
base::Value subject_record(const Subject& subject);

/// The version shown for a subject: the installed version when above 0; else version 0 with the tag
/// "<code>-待开放" for a code without content, "<code>-待下载" for one with content that the start-up
/// catalogue does not list, and the built-in tag "<code>-内置版" otherwise.
struct SelectorVersion {
    std::int64_t version = 0;
    std::string tag;
    std::string release_notes;
};
SelectorVersion selector_version(std::string_view code, std::int64_t installed_version, const std::string& installed_tag,
                                 bool listed_in_catalog);

/// The badge text: "v" and the version when above 0; "待下载" or "待开放" when the tag is the code, a hyphen and
/// that word; else "内置".
std::string short_version_text(std::string_view code, std::int64_t version, std::string_view tag);

/// True when the catalogue (normalised) has a subject row of that code.
bool catalog_lists_subject(const base::Value& catalog, std::string_view code);

} // namespace zedo::shell
