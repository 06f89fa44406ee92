#include "shell/source_files.h"

#include <system_error>

#include "base/atomic_file_platform.h"
#include "base/errors.h"
#include "base/file_read.h"
#include "base/ids.h"
#include "base/paths.h"
#include "subjects/json_file.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::ValueError;

std::vector<std::string_view> split_components(std::string_view relative) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto slash = relative.find('/', start);
        parts.push_back(relative.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) {
            return parts;
        }
        start = slash + 1;
    }
}

} // namespace

fs::path safe_source_path(const fs::path& root, std::string_view relative) {
    if (relative.empty() || relative.find('\\') != std::string_view::npos ||
        relative.find(':') != std::string_view::npos) {
        throw ValueError("subject source path must be canonical and relative");
    }
    const auto parts = split_components(relative);
    if (relative.front() == '/') {
        throw ValueError("subject source path escaped its root");
    }
    for (const auto part : parts) {
        if (!base::is_portable_component(part)) {
            throw ValueError("subject source path escaped its root");
        }
    }
    const fs::path absolute = fs::absolute(root);
    if (base::is_reparse_point(absolute) || base::first_link_below(absolute, base::utf8_path(relative))) {
        throw ValueError("subject source contains a symlink/reparse point");
    }
    return absolute / base::utf8_path(relative);
}

std::optional<std::string> read_optional_bytes(const fs::path& path) {
    return base::read_optional_file_limited(path, subjects::kMaxContentFileBytes);
}

namespace {

// The compare-and-swap write needs every temporary file written and synced before the targets are compared
// again and replaced one by one, so it cannot use the one-step replacement of base/atomic_file.h; the temporary
// files carry the ".subject-" and ".rollback-" prefixes that tell them apart from other writers' files.
// The random name makes the exclusive creation fail only on a clash with nobody's file in practice; a file
// that could not be written whole is removed again.
fs::path write_synced_temporary(const fs::path& target, const std::string& prefix, const std::string& bytes) {
    const fs::path temporary = target.parent_path() / base::utf8_path(prefix + base::uuid4_hex() + ".tmp");
    try {
        base::detail::write_synced_file(temporary, bytes);
    } catch (...) {
        base::detail::remove_quietly(temporary);
        throw;
    }
    return temporary;
}

bool holds(const fs::path& path, const std::optional<std::string>& bytes) {
    return read_optional_bytes(path) == bytes;
}

void require_unchanged(const CatalogWriteTarget& target, const char* message) {
    if (!holds(target.path, target.expected)) {
        throw ValueError(message);
    }
}

void roll_back(const std::vector<CatalogWriteTarget>& targets, std::size_t replaced) {
    for (std::size_t i = replaced; i-- > 0;) {
        const auto& target = targets[i];
        try {
            if (!holds(target.path, target.content)) {
                continue; // Someone else wrote the file since: their bytes are kept.
            }
            if (!target.expected) {
                fs::remove(target.path);
            } else {
                base::detail::replace_file(write_synced_temporary(target.path, ".rollback-", *target.expected), target.path);
            }
        } catch (const std::exception&) {
            // A failed rollback of one target must not stop the rollback of the others.
        }
    }
}

void remove_own_temporaries(const std::vector<fs::path>& temporaries, const std::vector<CatalogWriteTarget>& targets) {
    for (std::size_t i = 0; i < temporaries.size(); ++i) {
        try {
            if (holds(temporaries[i], targets[i].content)) {
                fs::remove(temporaries[i]);
            }
        } catch (const std::exception&) {
            // A temporary file that cannot be inspected is left where it is.
        }
    }
}

} // namespace

void write_catalog_targets(const std::vector<CatalogWriteTarget>& targets,
                           const std::function<void(int)>& before_step) {
    for (const auto& target : targets) {
        require_unchanged(target, "subject source changed since it was read");
    }
    std::vector<fs::path> temporaries;
    std::size_t replaced = 0;
    try {
        for (const auto& target : targets) {
            temporaries.push_back(write_synced_temporary(target.path, ".subject-", target.content));
        }
        if (before_step) {
            before_step(-1);
        }
        for (const auto& target : targets) {
            require_unchanged(target, "subject source changed concurrently");
        }
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (before_step) {
                before_step(static_cast<int>(i));
            }
            require_unchanged(targets[i], "subject source changed concurrently");
            base::detail::replace_file(temporaries[i], targets[i].path);
            ++replaced;
        }
    } catch (...) {
        roll_back(targets, replaced);
        remove_own_temporaries(temporaries, targets);
        throw;
    }
    remove_own_temporaries(temporaries, targets);
}

} // namespace zedo::shell
