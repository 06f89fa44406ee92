#pragma once

#include <filesystem>
#include <optional>

#include "base/value.h"
#include "wps_presentation_scoring/bank/clause_coverage.h"

namespace zedo::wps_presentation_scoring {

inline constexpr std::string_view WPS_PRESENTATION_BANK_FILE = "wps_presentation_bank.json";

/// How a bank is validated: the asset root whose files are verified (none: structure only), and the pin of
/// the reviewed clause contract.
struct PresentationBankOptions {
    std::optional<std::filesystem::path> asset_root;
    ClauseContractPin contract_pin = RUNTIME_CONTRACT_PIN;
};

/// Validates a parsed presentation bank whole and returns its `questions` list (the bank's own). With an asset
/// root every declared file is verified on disk and the asset tree must hold exactly the declared files.
/// Throws ValueError with the first fault.
const base::Value& validate_wps_presentation_bank(const base::Value& bank, const PresentationBankOptions& options = {});

/// Reads "wps_presentation_bank.json" from the root (default: the content root), validates it with that root
/// as asset root and returns the question records. Read and JSON errors propagate.
base::Value load_wps_presentation_bank(const std::optional<std::filesystem::path>& asset_root = std::nullopt,
                                       const ClauseContractPin& contract_pin = RUNTIME_CONTRACT_PIN);

} // namespace zedo::wps_presentation_scoring
