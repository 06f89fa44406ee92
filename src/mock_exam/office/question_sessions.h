#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/value.h"
#include "mock_exam/office/sessions.h"

// The per-attempt preparation of the Office operation questions: where each question's files live, the one
// extraction of its materials with a fingerprint of the starting files recorded in the attempt's
// `operation_state`, the checks that reopen a prepared question, and the extraction again that restores
// missing files. The operation window and the hand-in finalizer share it, so scoring sees exactly what the
// candidate worked on.
namespace zedo::mock_exam {

using base::Value;

class ExamRepository;

/// A question whose files cannot be prepared or reopened.
class WpsOperationPreparationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The roots of the attempt workspaces: `_mock_exam_workspace_root`, else KarvoZEDO/workspace/mock_exam_wps
/// under the local application-data folder; the legacy root only when none is configured.
struct OfficeWorkspaceRoots {
    std::filesystem::path root;
    std::optional<std::filesystem::path> legacy; ///< workspace/mock_exam_wps under the content root
};
OfficeWorkspaceRoots office_workspace_roots(const Value& config);

/// The question root of an item: the attempt workspace, or questions/<number> below it when another item of
/// the paper has the same section (WpsOperationPreparationError "操作题题号无效。" without a positive number).
std::filesystem::path operation_item_workspace_root(const std::filesystem::path& workspace, const Value& items,
                                                    const Value& item);

class WpsOperationSessions {
public:
    struct Options {
        std::filesystem::path workspace;              ///< the attempt workspace (created here)
        std::optional<std::filesystem::path> asset_root;
        const ExamRepository* repository = nullptr;   ///< saves `operation_state` when set
        Value* attempt = nullptr;                      ///< the attempt record whose `operation_state` is used
        Value items;                                   ///< the paper's operation items
        WpsSessionFactory factory;                     ///< default `create_wps_operation_session`
        std::function<double()> now;                   ///< default: the wall clock
    };
    explicit WpsOperationSessions(Options options);

    const std::filesystem::path& workspace() const { return m_options.workspace; }
    const Value& items() const { return m_options.items; }

    /// The item's session, prepared on first use; null for an item that is not ready or whose section has no
    /// session. WpsOperationPreparationError when its files are missing or its stored path disagrees.
    std::shared_ptr<WpsOperationSession> session_for(const Value& item);
    /// Extracts the item's materials again: the work at the candidate target is either replaced by fresh
    /// materials or, on failure, left exactly as it was. Then forgets the item's state and cached session.
    void force_reextract(const Value& item);
    /// The folder of an item without session (`<number>_<section_code>`), created when missing.
    std::filesystem::path pending_folder(const Value& item) const;
    /// The candidate folder of the item's session, else its pending folder.
    std::filesystem::path candidate_folder(const Value& item);

private:
    std::shared_ptr<WpsOperationSession> make(const Value& item) const;
    Value& operation_state();
    void reopen(const Value& item, const Value& entry, const WpsOperationSession& session) const;
    void prepare(const Value& item, WpsOperationSession& session);
    void save_state();

    Options m_options;
    std::map<std::string, std::shared_ptr<WpsOperationSession>> m_sessions;
    Value m_detached_state = Value::map(); ///< the state of a run without an attempt record
};

/// The items of a paper that are operation questions (not "choice"), with the defaults of the window: payload
/// an empty map, status "ready", and the pending message for a pending item; sorted by number.
Value build_wps_operation_items(const Value& paper);

} // namespace zedo::mock_exam
