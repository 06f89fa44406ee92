/*
 * Assembles the runtime of one exam subject and hands out its content under isolation checks.
 * Building reads the subject record, loads the resources and derives profile, namespace and state
 * folder from the code. The accessors take a holder, fetch its runtime, validate it and then read
 * a member of its resources map. The choice bank has the strictest path: the profile must grant
 * it, the runtime must belong to the subject, and an owner named in the bank must be that subject.
 */
#include "shell/subject_runtime.h"

#include <algorithm>
#include <array>

#include "base/paths.h"
#include "base/record_text.h"
#include "base/text.h"
#include "shell/subject_content.h"

namespace fs = std::filesystem;

namespace zedo::shell {

namespace {

using base::member_text;

// The record's `featured` read the way the selector's records were written: absent, false, zero and empty
// collections are false.
bool featured_of(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return false;
    }
    if (value->is_bool()) {
        return value->as_bool();
    }
    if (value->is_number()) {
        // A number that number_of cannot deliver counts as 1.0 and therefore as featured.
        return base::number_of(*value).value_or(1.0) != 0.0;
    }
    return value->size() > 0;
}

// A member as text: text as it stands, other values as the content normalisers write them, absent as empty.
std::string written_text(const Value& record, std::string_view key) {
    const Value* value = record.get(key);
    return value != nullptr && value->is_text() ? value->as_text() : base::text_of(value);
}

// The choice-bank keys that every subject with such a profile may use without a chapter condition.
constexpr std::array<std::string_view, 5> OPEN_CHOICE_BANKS = {"wps_shared", "ai", "network", "python",
                                                               "wps_level2"};

// A null holder becomes a null runtime, which validate_subject_runtime then reports as missing, so
// the accessors need no null test of their own.
const SubjectRuntimeContext* runtime_of(const SubjectRuntimeHolder* holder) {
    return holder != nullptr ? holder->subject_runtime() : nullptr;
}

// Needs a runtime whose resources are a map, which validate_subject_runtime establishes. The
// pointer leads into those resources and is null for an absent member.
const Value* resource(const SubjectRuntimeContext& runtime, std::string_view member) {
    return runtime.resources.get(member);
}

// The shared lookup behind the operation and chapter banks: group is the resources member to
// search, kind only the word for the error text. An absent group, a group that is no map and an
// unknown key all end in the same error. The result is a copy, so changing it leaves the runtime
// alone.
Value bank_entry(const SubjectRuntimeHolder* home, std::string_view group, std::string_view kind,
                 std::string_view bank_key) {
    const SubjectRuntimeContext& runtime = validate_subject_runtime(runtime_of(home));
    const Value* banks = resource(runtime, group);
    const Value* bank = banks != nullptr && banks->is_map() ? banks->get(bank_key) : nullptr;
    if (bank == nullptr) {
        throw SubjectIsolationError(std::string(kind) + " bank " + std::string(bank_key) +
                                    " is not configured for subject " + runtime.code);
    }
    return *bank;
}

// Absent and null members both become an empty map, where bank_entry would throw.
Value member_copy_or_empty(const SubjectRuntimeContext& runtime, std::string_view member) {
    const Value* value = resource(runtime, member);
    return value != nullptr && !value->is_null() ? *value : Value::map();
}

void check_bank_granted(const SubjectProfile& profile, std::optional<std::string_view> chapter) {
    const std::string key = profile.choice_bank_key.value_or("");
    // The open banks ignore the chapter. "ms_public_only" is not among them, so subject 65 is
    // refused without a chapter and granted only for a scope in its profile: "公共基础" passes,
    // another chapter throws. A profile without a bank has the empty key and is refused as well.
    bool granted = std::find(OPEN_CHOICE_BANKS.begin(), OPEN_CHOICE_BANKS.end(), key) != OPEN_CHOICE_BANKS.end();
    if (key == "ms_public_only" && chapter) {
        const std::string scope = base::strip(*chapter);
        const auto& scopes = profile.allowed_shared_scopes;
        granted = std::find(scopes.begin(), scopes.end(), scope) != scopes.end();
    }
    if (!granted) {
        throw SubjectIsolationError("choice bank is not configured for subject " + profile.code);
    }
}

} // namespace

SubjectIdentity SubjectIdentity::from_record(const Value& record) {
    return {member_text(record, "code"), written_text(record, "name"), written_text(record, "level"),
            featured_of(record.get("featured")), written_text(record, "template")};
}

SubjectIdentity SubjectIdentity::from_subject(const Subject& subject) {
    return {base::strip(subject.code), subject.name, subject.level, subject.featured, subject.template_name};
}

SubjectRuntimeContext build_subject_runtime(const Value& subject, const Value& home_config, const fs::path& app_root,
                                            const std::optional<fs::path>& content_root,
                                            const SubjectContentLoader& content_loader) {
    const SubjectIdentity identity = SubjectIdentity::from_record(subject);
    // Tested before any loading, so an unknown code fails without its content being read.
    if (!is_registered_subject(identity.code)) {
        throw SubjectRuntimeError("subject runtime is not registered for code " + identity.code);
    }
    // The fallback is evaluated even when a root is given, so bundled_subject_content_root runs on
    // each build that gets this far.
    const fs::path root = content_root.value_or(bundled_subject_content_root());
    // A given loader replaces the default one entirely, and the result of either must pass the
    // same checks below.
    Value resources = content_loader ? content_loader(identity.code, root) : load_subject_content(identity.code, root);
    if (!resources.is_map()) {
        throw SubjectRuntimeError("subject content loader must return a dictionary");
    }
    // Only the presence of these members is tested; their types are left to accessors such as
    // content_root_for_home. The catalog is not demanded here, and catalog_for_home throws when it
    // is absent.
    for (const char* member : {"content_root", "choice_bank", "operation_banks", "chapter_banks"}) {
        if (!resources.as_map().contains(member)) {
            throw SubjectRuntimeError("subject content loader returned incomplete resources");
        }
    }
    SubjectRuntimeContext runtime;
    runtime.subject = identity;
    runtime.code = identity.code;
    runtime.profile = subject_profile_for(identity.code);
    runtime.home_config = home_config.is_null() ? Value::map() : home_config;
    // Code "65" gives the namespace "subject:65" and the state folder workspace/subjects/65 under
    // app_root. Both follow from the code, which keeps the state of different subjects apart. Only
    // the path is formed; no folder is created here.
    runtime.namespace_ = "subject:" + identity.code;
    runtime.state_root = app_root / "workspace" / "subjects" / base::utf8_path(identity.code);
    runtime.resources = std::move(resources);
    return runtime;
}

// The gate that the accessors pass before reading resources; it returns the same runtime, not a
// copy. The runtime's code is stripped but subject_code is not, so a caller must pass a trimmed
// one, as question_bank_for_subject_code does with the profile's code.
const SubjectRuntimeContext& validate_subject_runtime(const SubjectRuntimeContext* runtime,
                                                      std::optional<std::string_view> subject_code) {
    if (runtime == nullptr || !runtime->resources.is_map()) {
        throw SubjectIsolationError("subject runtime resources are missing");
    }
    const std::string own = base::strip(runtime->code);
    if (subject_code && own != *subject_code) {
        throw SubjectIsolationError("subject runtime " + own + " cannot serve subject " + std::string(*subject_code));
    }
    return *runtime;
}

Value operation_bank_for_home(const SubjectRuntimeHolder* home, std::string_view bank_key) {
    return bank_entry(home, "operation_banks", "operation", bank_key);
}

Value chapter_bank_for_home(const SubjectRuntimeHolder* home, std::string_view bank_key) {
    return bank_entry(home, "chapter_banks", "chapter", bank_key);
}

fs::path content_root_for_home(const SubjectRuntimeHolder* home) {
    const SubjectRuntimeContext& runtime = validate_subject_runtime(runtime_of(home));
    const Value* root = resource(runtime, "content_root");
    if (root == nullptr || !root->is_text() || root->as_text().empty()) {
        throw SubjectIsolationError("subject content root is missing");
    }
    // A relative root is resolved against the current directory. Normalising works on the text
    // alone, without looking at links: "/data/a/../b" becomes "/data/b".
    return fs::absolute(base::utf8_path(root->as_text())).lexically_normal();
}

// A page with a runtime of its own answers for itself, even if that runtime then fails validation;
// the home is asked only when the page has none. A null page or home ends in the missing-runtime
// error.
fs::path content_root_for_page(const SubjectRuntimeHolder* page) {
    if (runtime_of(page) != nullptr) {
        return content_root_for_home(page);
    }
    return content_root_for_home(page != nullptr ? page->runtime_home() : nullptr);
}

// Returns a reference into the runtime, unlike the bank accessors, so it must not be kept longer
// than the runtime or across a change of its resources.
const Value& catalog_for_home(const SubjectRuntimeHolder* home) {
    const SubjectRuntimeContext& runtime = validate_subject_runtime(runtime_of(home));
    const Value* catalog = resource(runtime, "catalog");
    if (catalog == nullptr || catalog->is_null()) {
        throw SubjectIsolationError("subject runtime catalog is missing");
    }
    return *catalog;
}

// Works on a copy of the config and treats one that is not a map as empty. Only a missing or
// malformed runtime throws; absent resources are filled with empty values.
Value mock_exam_runtime_config(const SubjectRuntimeContext* runtime, const Value& config) {
    const SubjectRuntimeContext& checked = validate_subject_runtime(runtime);
    // Values are copied deeply, so the shallow copy of the original and the deep copies of `sections` and
    // `rules` are the same operation here: nothing handed out shares state with the runtime or the caller.
    Value result = config.is_map() ? config : Value::map();
    // Takes the same absolute, normalised form as content_root_for_home, but an absent root or one
    // that is not text gives an empty text instead of an error.
    const Value* root = resource(checked, "content_root");
    const std::string root_text =
        root != nullptr && root->is_text()
            ? base::path_utf8(fs::absolute(base::utf8_path(root->as_text())).lexically_normal())
            : "";
    result.as_map().set(Value(MOCK_RUNTIME_CATALOG), member_copy_or_empty(checked, "catalog"));
    result.as_map().set(Value(MOCK_RUNTIME_CONTENT_ROOT), Value(root_text));
    result.as_map().set(Value(MOCK_RUNTIME_OPERATION_BANKS), member_copy_or_empty(checked, "operation_banks"));
    result.as_map().set(Value(MOCK_RUNTIME_CHOICE_BANK), member_copy_or_empty(checked, "choice_bank"));
    return result;
}

Value mock_exam_config_for_home(const SubjectRuntimeHolder* home, const Value& config) {
    return mock_exam_runtime_config(runtime_of(home), config);
}

Value question_bank_for_subject_code(std::string_view subject_code, std::optional<std::string_view> chapter,
                                     const SubjectRuntimeContext* runtime) {
    const SubjectProfile profile = subject_profile_for(subject_code);
    // The grant depends on the profile and chapter alone and is tested first, so a refused subject
    // gets the same error with or without a runtime.
    check_bank_granted(profile, chapter);
    const SubjectRuntimeContext& checked = validate_subject_runtime(runtime, profile.code);
    const Value* bank = resource(checked, "choice_bank");
    if (bank == nullptr || !bank->is_map()) {
        throw SubjectIsolationError("choice bank is missing for subject " + profile.code);
    }
    std::string owner = member_text(*bank, "subject_code");
    // A bank that names no owner counts as the subject's own. A bank owned by "15" is refused for
    // subject 14, although both profiles carry the key "wps_shared".
    owner = owner.empty() ? profile.code : owner;
    if (owner != profile.code) {
        throw SubjectIsolationError("choice bank " + owner + " cannot serve subject " + profile.code);
    }
    return *bank;
}

} // namespace zedo::shell
