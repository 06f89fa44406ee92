#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/value.h"

// The candidate folders of the exam room: one folder per admission number under a fixed root, one working
// folder per operation question, a pristine copy of the materials, and marker files that tie the folders to
// an attempt so that continuing keeps the work and a new exam starts clean.
namespace zedo::mock_exam {

using base::Value;

/// The exam's admission number when none was entered.
inline constexpr const char* DEFAULT_ADMISSION_NO = "1163386350592016";

/// A refused preparation (an unsafe path, a bad number, a missing question).
class CandidateFileError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// `ZEDO_CANDIDATE_ROOT` (links resolved) when set and not blank; else the platform's candidate root, the folder
/// the practice pages use too.
std::filesystem::path default_candidate_root();

/// The exam number of an operation item: 1 to 200 for the Python sections, 41 to 46 for any other item;
/// CandidateFileError "题号必须在1至200之间" or "题号必须在41至46之间" otherwise.
std::int64_t candidate_question_number(const Value& item);

/// The text that tells a candidate their folder could not be opened: "无法打开考生文件夹：", the reason (for a
/// desktop without a program for folders "当前系统不支持打开文件夹"), and the folder's path, so that it can be
/// opened by hand.
std::string candidate_folder_failure_text(const std::string& reason, const std::filesystem::path& folder);

/// Opens a path with its associated program.
using ShellOpen = std::function<void(const std::filesystem::path&)>;

struct CandidateFileOptions {
    std::optional<std::filesystem::path> base_root;    ///< default: `default_candidate_root()`
    std::optional<std::filesystem::path> project_root; ///< default: the application's content root
    ShellOpen startfile;                               ///< default: the platform's shell open
};

class CandidateFileService {
public:
    /// Creates the base root (links resolved).
    explicit CandidateFileService(CandidateFileOptions options = {});

    const std::filesystem::path& base_root() const { return m_base_root; }
    std::filesystem::path candidate_folder(const std::string& admission_no) const;
    /// The working folder of an operation item (its `number`, checked by section).
    std::filesystem::path question_folder(const std::string& admission_no, const Value& item) const;
    std::filesystem::path original_materials_folder(const std::string& admission_no) const;
    /// The item's resolved `raw_materials_folder`, or nothing when it names none.
    std::optional<std::filesystem::path> source_path(const Value& item) const;

    /// Creates the working folder and copies what is missing: {target, source, copied, missing}.
    Value prepare_question(const std::string& admission_no, const Value& item) const;
    /// Lays out the attempt's working folders and the pristine copy: {root, questions, originals}.
    Value prepare_exam(const std::string& admission_no, const std::string& attempt_id, const Value& items) const;
    /// Lays out the pristine copy only: {root, questions}.
    Value prepare_original_materials(const std::string& admission_no, const std::string& attempt_id,
                                     const Value& items) const;
    /// Prepares the pristine copy and opens its folder.
    Value open_exam_original_materials(const std::string& admission_no, const std::string& attempt_id,
                                       const Value& items) const;

private:
    std::filesystem::path inside(const std::filesystem::path& path, const char* message) const;
    std::vector<std::int64_t> exam_numbers(const Value& items) const;
    std::string signature(const std::string& attempt_id, const Value& items) const;
    Value copy_materials(const std::filesystem::path& target, const Value& item) const;
    void remove_child(const std::filesystem::path& folder, const std::filesystem::path& entry) const;

    std::filesystem::path m_base_root;
    std::filesystem::path m_project_root;
    ShellOpen m_startfile;
};

/// Exam id to baseline for the attempt's ready operation questions: the stored baseline, else (when the
/// pristine copy belongs to this attempt) the fingerprint of the question's pristine folder.
Value python_file_baselines(const Value& attempt, const std::filesystem::path& candidate_folder);

} // namespace zedo::mock_exam
