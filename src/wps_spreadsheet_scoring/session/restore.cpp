// Restoring single original files into the candidate folder while keeping every other entry, the student's
// own work included.
#include <algorithm>
#include <map>
#include <system_error>

#include "base/errors.h"
#include "base/json.h"
#include "base/paths.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_spreadsheet_scoring {

namespace fs = std::filesystem;
using base::Value;
using base::ValueError;

namespace {

using ExpectedTree = std::map<std::string, TreeEntry>;

// Serves the error messages. Text is shown without quotes, other values as JSON, and a value that
// cannot be written as JSON by its type name, so that a failure to print does not replace the
// error being reported.
std::string printed(const Value& value)
{
    if (value.is_text()) {
        return value.as_text();
    }
    try {
        return base::json::dumps_canonical(value);
    } catch (const std::exception&) {
        return std::string(value.type_name());
    }
}

// "a/b/c.txt" gives "a" and "a/b", outermost first; a bare name gives an empty list.
std::vector<std::string> parent_prefixes(const std::string& path)
{
    std::vector<std::string> prefixes;
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        prefixes.push_back(path.substr(0, slash));
    }
    return prefixes;
}

// Drops the entry of an identity and everything below it.
void drop_subtree(ExpectedTree& tree, const std::string& identity)
{
    tree.erase(identity);
    // The slash belongs to the prefix, so dropping "data" removes "data/x" but keeps "data2". The
    // map is sorted, so all keys with this prefix stand together from lower_bound on and the loop
    // can stop at the first other key.
    for (auto it = tree.lower_bound(identity + "/"); it != tree.end() && it->first.starts_with(identity + "/");) {
        it = tree.erase(it);
    }
}

// Works out in memory what the candidate tree must look like after the restore, keyed by path
// identity instead of spelling. prepare_restore_place makes the same changes on disk, so the two
// have to be changed together or every staged restore that differs will be refused.
ExpectedTree expected_after_restore(const std::optional<TreeSignature>& previous,
                                    const std::vector<DeclaredFile>& selected)
{
    ExpectedTree tree;
    for (const TreeEntry& entry : previous.value_or(TreeSignature{})) {
        if (!tree.emplace(base::relative_path_identity(entry.path), entry).second) {
            throw ValueError("candidate tree signature contains duplicate path case aliases");
        }
    }
    for (const DeclaredFile& file : selected) {
        // If the student has a folder where the file belongs, it goes with everything in it.
        drop_subtree(tree, base::relative_path_identity(file.path));
        for (const std::string& folder : parent_prefixes(file.path)) {
            const std::string identity = base::relative_path_identity(folder);
            auto found = tree.find(identity);
            // A file standing where a folder is needed is dropped, while an existing folder keeps
            // its contents.
            if (found != tree.end() && found->second.kind != TreeEntry::Kind::Dir) {
                drop_subtree(tree, identity);
            }
            // The folder takes the declared spelling even if it already existed. With
            // "DATA/notes.txt" present and "data/in.csv" restored, the folder entry becomes "data"
            // but the notes entry keeps its old path, which is why the later comparison goes by
            // identity.
            tree[identity] = TreeEntry{TreeEntry::Kind::Dir, folder, 0, ""};
        }
        tree[base::relative_path_identity(file.path)] = TreeEntry{TreeEntry::Kind::File, file.path, file.size,
                                                                  file.sha256};
    }
    return tree;
}

// The entries of a folder whose names have the identity of `name`.
std::vector<fs::path> same_identity_entries(const fs::path& folder, const std::string& name)
{
    std::vector<fs::path> found;
    const std::string identity = base::relative_path_identity(name);
    std::error_code error;
    // The matches are collected before anything is changed, so callers can delete or rename them
    // without disturbing the listing. An error ends the loop and is raised below, so a partial
    // list is not returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (base::relative_path_identity(base::path_utf8(it->path().filename())) == identity) {
            found.push_back(it->path());
        }
    }
    if (error) {
        throw base::FileSystemError("cannot list " + base::path_utf8(folder) + ": " + error.message(), base::path_utf8(folder));
    }
    return found;
}

} // namespace

// Makes room in the stage for one file: its parent folders exist afterwards in the declared
// spelling, and nothing holds its name in any spelling. It works on the stage only, so a failure
// leaves the live folder as it was.
void WpsSpreadsheetSession::prepare_restore_place(const fs::path& stage, const std::string& relative)
{
    _path_under(stage, relative, "candidate path");
    fs::path parent = stage;
    const std::vector<std::string> components = [&] {
        std::vector<std::string> parts;
        for (const fs::path& part : base::utf8_path(relative)) {
            parts.push_back(base::path_utf8(part));
        }
        return parts;
    }();
    // Stops before the last component, which is the file itself and is cleared after the loop.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        const fs::path wanted = parent / base::utf8_path(components[i]);
        std::vector<fs::path> existing = same_identity_entries(parent, components[i]);
        if (existing.size() > 1) {
            throw ValueError("candidate tree contains duplicate path case aliases");
        }
        std::error_code error;
        // A link is removed even if it points to a folder, because copying through it would write
        // outside the stage.
        if (existing.size() == 1 &&
            (base::is_reparse_point(existing[0]) || !fs::is_directory(fs::symlink_status(existing[0], error)))) {
            discard_controlled_path(existing[0]);
            existing.clear();
        }
        if (existing.empty()) {
            file_system().create_directory(wanted);
        } else if (existing[0].filename() != wanted.filename()) {
            // A folder spelled otherwise gets the declared spelling in two renames, since file systems that
            // ignore case may treat a direct rename to the other spelling as no change.
            const fs::path temporary = fresh_sibling(existing[0], "case");
            file_system().rename(existing[0], temporary);
            try {
                file_system().rename(temporary, wanted);
            } catch (const std::exception&) {
                // Puts the old name back before the error goes on, so the folder is not left under
                // its temporary name. If this rename fails too, its own error is the one raised.
                file_system().rename(temporary, existing[0]);
                throw;
            }
        }
        parent = wanted;
    }
    for (const fs::path& entry : same_identity_entries(parent, components.back())) {
        discard_controlled_path(entry);
    }
}

// Turns the requested paths into declared files and refuses the whole request if one of them is
// undeclared, absent, spelled otherwise or not a regular file. This happens before a stage exists,
// so a bad path leaves nothing to clean up.
std::vector<DeclaredFile> WpsSpreadsheetSession::select_original_files(const fs::path& materials,
                                                                      const std::vector<DeclaredFile>& declared,
                                                                      const Value& paths) const
{
    std::vector<DeclaredFile> selected;
    for (const Value& value : paths.items()) {
        const std::string relative = slash_path(base::_safe_relative_path(value.is_text() ? value.as_text() : ""));
        const auto match = std::find_if(declared.begin(), declared.end(),
                                        [&](const DeclaredFile& file) { return file.path == relative; });
        if (match == declared.end()) {
            throw ValueError("original resource is missing: " + printed(value));
        }
        const fs::path source = _path_under(materials, relative, "original resource").first;
        try {
            require_exact_relative_case(materials, relative);
        } catch (const ValueError&) {
            throw ValueError("original resource is missing: " + printed(value));
        }
        std::error_code error;
        if (!fs::is_regular_file(fs::symlink_status(source, error))) {
            throw ValueError("original resource is missing: " + printed(value));
        }
        // A path named twice is restored once, in the place of its first mention: b, a, b gives b,
        // a.
        if (std::none_of(selected.begin(), selected.end(), [&](const DeclaredFile& f) { return f.path == relative; })) {
            selected.push_back(*match);
        }
    }
    return selected;
}

void WpsSpreadsheetSession::stage_restored_files(const fs::path& stage, const fs::path& materials,
                                                 const std::vector<DeclaredFile>& selected, bool copy_live)
{
    // The student's whole folder is copied first, so the files not selected carry over. Without a
    // live folder the stage starts empty.
    if (copy_live) {
        file_system().copy_tree(m_candidate_folder, stage);
    } else {
        file_system().create_directory(stage);
    }
    for (const DeclaredFile& file : selected) {
        prepare_restore_place(stage, file.path);
        file_system().copy_file(materials / base::utf8_path(file.path), stage / base::utf8_path(file.path));
        require_exact_relative_case(stage, file.path);
    }
}

// Builds the restored tree beside the candidate folder, compares it with the expected tree, and
// only then installs it. An empty list of paths passes and installs a stage without any restored
// file.
std::vector<std::string> WpsSpreadsheetSession::copy_original_entries(const Value& paths)
{
    if (!paths.is_sequence()) {
        throw ValueError("original resource paths must be a list");
    }
    const auto [materials, entries] = _question_snapshot("materials_dir", "material_files", "materials");
    retry_deferred_cleanup();
    prepare_question_root();
    separation_check(materials);
    const std::vector<DeclaredFile> selected =
        select_original_files(materials, normalise_declaration(entries, "materials"), paths);
    // Taken before the live folder is copied. If the student saves a file outside the selection
    // between the two steps, the stage no longer fits the expected tree and the restore is
    // refused.
    const std::optional<TreeSignature> previous = live_signature();
    TreeSignature expected;
    for (auto& [identity, entry] : expected_after_restore(previous, selected)) {
        expected.push_back(entry);
    }
    const fs::path stage = fresh_sibling(m_candidate_folder, "staging");
    try {
        stage_restored_files(stage, materials, selected, previous.has_value());
        if (!same_by_identity(tree_signature(stage), expected)) {
            throw ValueError("staged original restore closure mismatch");
        }
        // Copying takes time, so the places and the materials are checked again directly before
        // the install.
        separation_check(materials);
        _validate_snapshot_directory(materials, entries, "source");
        target_check();
        install_staged_tree(stage, std::nullopt, previous);
    } catch (...) {
        std::error_code error;
        // The failure may have come before the stage was created or after it was moved away, so it
        // is discarded only if it is still there. symlink_status also finds a dangling link.
        if (fs::exists(fs::symlink_status(stage, error))) {
            discard_or_defer(stage, 1);
        }
        throw;
    }
    std::vector<std::string> restored;
    for (const DeclaredFile& file : selected) {
        // The returned paths name the files in the live folder, not in the stage, with the
        // separators of the platform.
        restored.push_back(base::path_utf8((m_candidate_folder / base::utf8_path(file.path)).make_preferred()));
    }
    return restored;
}

} // namespace zedo::wps_spreadsheet_scoring
