#pragma once

// The state of one catalogue build, shared by the two sources of catalog_sync.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "base/value.h"
#include "services/sync/catalog_sync.h"

namespace zedo::services::sync::detail {

inline constexpr const char* COLLECTIONS[] = {"choice_questions", "basic_operation_questions",
                                              "simple_application_questions", "comprehensive_application_questions"};
inline constexpr const char* PUBLIC_FOUNDATION_BANK = "public_foundation_question_bank";
inline constexpr const char* PYTHON_BANK = "python_question_bank";

/// The bank that a subject's topics are placed in, or empty text for a subject without one.
std::string bank_of_subject(const std::string& code);

/// A member as text with surrounding white space removed: text as it stands, an integer written out, anything
/// else (or a missing member) empty.
std::string member_text(const base::Value& record, const char* key);

[[noreturn]] void fail(const std::string& message);

struct CatalogBuild {
    base::Value base;    ///< the base catalogue as read
    base::Value result;  ///< the raw catalogue being built
    std::set<std::string> delivered;              ///< codes of the delivered subjects
    std::map<std::string, base::Value> classes;   ///< class entities by id
    std::int64_t appended = 0;                    ///< topics placed in banks
};

/// Places every topic of the cache in its bank (or fails); counts them in `build.appended`.
void place_topics(CatalogBuild& build, const SyncCache& cache, const std::filesystem::path& asset_root);

} // namespace zedo::services::sync::detail
