#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "mock_exam/finalizers.h"

namespace zedo::internet_tools {
class WpsWebSession;
}

// The question sessions of the Office operation section: one practice session per question, adapted to what
// the exam room needs of it (its candidate folder and file, extraction, the original materials, scoring).
namespace zedo::mock_exam {

using base::Value;

/// One operation question's session in the exam room. The file-operation and internet sessions work on their
/// candidate folder; the document, workbook and presentation sessions also on their candidate file.
class WpsOperationSession : public OfficeOperationSession {
public:
    struct Parts;
    explicit WpsOperationSession(std::unique_ptr<Parts> parts);
    ~WpsOperationSession() override;

    const std::string& section_code() const;
    /// The folder the student works in (the `考生文件夹` inside the question folder).
    std::filesystem::path candidate_folder() const;
    /// What must exist once the question is prepared: the candidate file of the document, workbook and
    /// presentation sections, the candidate folder of the others.
    std::filesystem::path candidate_target() const;
    /// Whether the candidate target exists as a file (document sections) or a folder (the others).
    bool candidate_exists() const;
    /// The files the office program is started on; empty for the sections without a candidate file.
    std::vector<std::filesystem::path> candidate_files() const;
    /// The folder that extraction replaces as a whole: the question folder of the file-operation and internet
    /// sessions, else the candidate folder.
    std::filesystem::path replaced_tree() const;
    /// The folder the session's question folder lives in.
    const std::filesystem::path& session_folder() const;

    /// Lays out the question's materials; returns the candidate folder.
    std::filesystem::path extract_resources();
    /// One map {`path`, `kind`?} per original entry.
    Value original_entries() const;
    /// Restores the chosen original entries; returns the paths written.
    std::vector<std::string> copy_original_entries(const std::vector<std::string>& paths);
    /// Called before the office program is started on the candidate file.
    void mark_candidate_opened();
    /// The internet question's session (for the simulated browser and mail client), else null.
    std::shared_ptr<internet_tools::WpsWebSession> web_session() const;

    Value score() override;

private:
    std::unique_ptr<Parts> m_parts;
};

/// The folder of each section kind under a question root, empty for a section without session.
std::string wps_session_folder_name(const std::string& section_code);

/// The session of a question of `section_code` in `workspace_root`/<section folder> for the question record,
/// or null for a section without session (for example `ms_excel`). `asset_root` defaults to the content root.
/// The session's own errors (an invalid record or path) propagate.
std::shared_ptr<WpsOperationSession> create_wps_operation_session(
    const std::string& section_code, const std::filesystem::path& workspace_root, const Value& record,
    const std::optional<std::filesystem::path>& asset_root = std::nullopt);

/// What creates a section's session: `create_wps_operation_session` unless a caller replaces it.
using WpsSessionFactory = std::function<std::shared_ptr<WpsOperationSession>(
    const std::string& section_code, const std::filesystem::path& workspace_root, const Value& record,
    const std::optional<std::filesystem::path>& asset_root)>;

} // namespace zedo::mock_exam
