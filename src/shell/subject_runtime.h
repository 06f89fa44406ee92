#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/value.h"
#include "shell/subject_isolation.h"

// The subject runtime that one opened home owns, and the accessors through which the home, its pages and the
// mock exam reach the subject's banks, catalogue and content folder. Accessors hand out deep copies and refuse
// what does not belong to the runtime's subject.
namespace zedo::shell {

using base::Value;

/// The selector's subject record.
struct Subject {
    std::string code;
    std::string name;
    std::string level;
    bool featured = false;
    std::string template_name; ///< `template`
};

/// The subject as homes, pages and mock exams see it.
struct SubjectIdentity {
    std::string code;
    std::string name;
    std::string level;
    bool featured = false;
    std::string template_name; ///< `template`

    /// The identity of a subject record (a map): the code trimmed, the texts as text (absent: empty),
    /// `featured` as a truth value.
    static SubjectIdentity from_record(const Value& record);
    /// The identity of a selector record.
    static SubjectIdentity from_subject(const Subject& subject);
};

/// A runtime that cannot be built or does not fit its home.
class SubjectRuntimeError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// One opened home's runtime. Only `state` is meant to change during the home's life.
struct SubjectRuntimeContext {
    SubjectIdentity subject;
    std::string code;
    SubjectProfile profile;
    Value home_config = Value::map();
    std::string namespace_;                ///< `namespace`: "subject:" and the code
    std::filesystem::path state_root;      ///< `workspace/subjects/<code>` under the application folder
    Value state = Value::map();
    Value resources = Value::map();        ///< the `SubjectResources`
};

/// What homes and pages expose to the accessors: the runtime they carry (null when none) and, for a page, the
/// home it belongs to.
class SubjectRuntimeHolder {
public:
    virtual ~SubjectRuntimeHolder() = default;
    /// The runtime carried by this home or page, or null.
    virtual const SubjectRuntimeContext* subject_runtime() const = 0;
    /// The home of a page; null for a home.
    virtual const SubjectRuntimeHolder* runtime_home() const { return nullptr; }
};

/// Loads the resources of a subject code from a content root.
using SubjectContentLoader = std::function<Value(std::string_view subject_code, const std::filesystem::path& root)>;

/// Builds the runtime of a subject record: the code must be registered, the loader (default
/// `load_subject_content`) must return a map with `content_root`, `choice_bank`, `operation_banks` and
/// `chapter_banks` for the content root (default the shipped root). Raises SubjectRuntimeError and the
/// loader's errors.
SubjectRuntimeContext build_subject_runtime(const Value& subject, const Value& home_config,
                                            const std::filesystem::path& app_root,
                                            const std::optional<std::filesystem::path>& content_root = std::nullopt,
                                            const SubjectContentLoader& content_loader = {});

/// The members that `mock_exam_runtime_config` adds; the mock exam reads its banks only from these.
inline constexpr const char* MOCK_RUNTIME_CATALOG = "_subject_runtime_catalog";
inline constexpr const char* MOCK_RUNTIME_CONTENT_ROOT = "_subject_content_root";
inline constexpr const char* MOCK_RUNTIME_OPERATION_BANKS = "_subject_operation_banks";
inline constexpr const char* MOCK_RUNTIME_CHOICE_BANK = "_subject_choice_bank";

/// Checks a runtime before any access: its resources must be a map ("subject runtime resources are missing")
/// and, when a code is asked for, the runtime must be that subject's ("subject runtime %s cannot serve subject
/// %s"). Raises SubjectIsolationError; returns the runtime.
const SubjectRuntimeContext& validate_subject_runtime(const SubjectRuntimeContext* runtime,
                                                      std::optional<std::string_view> subject_code = std::nullopt);

/// A deep copy of the operation bank `bank_key` of the home's runtime. Raises SubjectIsolationError.
Value operation_bank_for_home(const SubjectRuntimeHolder* home, std::string_view bank_key);
/// A deep copy of the chapter bank `bank_key` of the home's runtime. Raises SubjectIsolationError.
Value chapter_bank_for_home(const SubjectRuntimeHolder* home, std::string_view bank_key);
/// The runtime's content root, absolute. Raises SubjectIsolationError "subject content root is missing".
std::filesystem::path content_root_for_home(const SubjectRuntimeHolder* home);
/// The content root of a page's own runtime, else of its home's.
std::filesystem::path content_root_for_page(const SubjectRuntimeHolder* page);
/// The runtime's own catalogue (not a copy). Raises SubjectIsolationError "subject runtime catalog is missing".
const Value& catalog_for_home(const SubjectRuntimeHolder* home);

/// A shallow copy of a mock-exam configuration (null counts as empty) with `sections` and `rules` deep-copied
/// and the runtime's catalogue, content root, operation banks and choice bank added under the
/// `_subject_*` members. Raises SubjectIsolationError.
Value mock_exam_runtime_config(const SubjectRuntimeContext* runtime, const Value& config);
/// `mock_exam_runtime_config` of the home's runtime.
Value mock_exam_config_for_home(const SubjectRuntimeHolder* home, const Value& config);

/// A deep copy of the runtime's choice bank when the profile of `subject_code` grants one (subject 65 only for
/// its shared chapter) and the bank belongs to that subject. Raises SubjectIsolationError.
Value question_bank_for_subject_code(std::string_view subject_code, std::optional<std::string_view> chapter,
                                     const SubjectRuntimeContext* runtime);

} // namespace zedo::shell
