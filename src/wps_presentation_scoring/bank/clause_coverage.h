#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/value.h"

namespace zedo::wps_presentation_scoring {

/// Where the reviewed clause contract and its attributes file lie under the content root.
inline constexpr std::string_view RUNTIME_CONTRACT_RELATIVE = "assets/wps_presentation/runtime_contracts/scored_clauses.json";
inline constexpr std::string_view RUNTIME_ATTRIBUTES_RELATIVE = "assets/wps_presentation/runtime_contracts/.gitattributes";
inline constexpr std::string_view RUNTIME_ATTRIBUTES_BYTES = "* -text\n";

/// The size and SHA-256 that the contract file must have.
struct ClauseContractPin {
    std::uint64_t size;
    std::string_view sha256;
};

/// The pin of the shipped contract: the size and digest of the demo content's scored_clauses.json, which
/// scripts/make_demo_content writes (scripts/demo_content/bank_wps_presentation.py). A contract file that differs
/// in one byte fails closed with the digest message; a test keeps the pin in step with the generated file.
inline constexpr ClauseContractPin RUNTIME_CONTRACT_PIN{
    29917, "4580dc25af7303df0a461ebd630fbb44139c7e25fbcc21a22a646ad92ea9fdbb"};
/// The SHA-256 of the canonical text of the approved legacy bank: the demo content's wps_presentation_bank.json,
/// whose clauses may come from its own rules when no contract file lies beside it. A test keeps it in step too.
inline constexpr std::string_view APPROVED_LEGACY_BANK_SHA256 =
    "1ad74f3371133e39a2fc3d37dfb6f898217fc561f5da0e2fb19220658a4e34a7";

/// (question id, SHA-256 of the prompt) to the question's clauses, each {id, step_ordinal, text}, in prompt order.
using ClauseContract = std::map<std::pair<std::string, std::string>, base::Value>;

/// Reads the contract and its attributes file anew from `asset_root` (default: the content root) and checks
/// them against `pin`. Throws ValueError with the fixed messages.
ClauseContract load_runtime_clause_contract(const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                            const ClauseContractPin& pin = RUNTIME_CONTRACT_PIN);

/// The clauses that an approved legacy bank carries in its own rules, or nothing when the bank's canonical
/// digest is not `approved_sha256`.
std::optional<ClauseContract> approved_legacy_clause_contract(const base::Value& bank,
                                                              std::string_view approved_sha256 = APPROVED_LEGACY_BANK_SHA256);

/// The clauses of a prompt. For the twenty bank questions the reviewed clauses: from `contract` when given, else
/// from the runtime contract under `asset_root`. Any other question's clauses are split out of the prompt: each
/// numbered section (or each circled sub-item of a section that has them) is one practice step, and its
/// fragments between "，", "；" and "。" outside quotation marks are its clauses. Throws ValueError for a blank
/// prompt or a bank question's prompt without a reviewed identity.
base::Value extract_scored_clauses(const base::Value& prompt, const std::string& question_id,
                                   const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                   const ClauseContract* contract = nullptr);

/// The clause ids that a rule list binds; each must be "C" and three digits and be bound once.
std::set<std::string> covered_clause_ids(const base::Value& rules);

} // namespace zedo::wps_presentation_scoring
