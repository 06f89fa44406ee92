#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/value.h"

namespace zedo::subjects {

using base::Value;

/// What the reviewed Office choice sidecars of a content root contributed: the accepted rows in sidecar order
/// and, per sidecar that was skipped, its path and why.
struct VerifiedOfficeChoices {
    Value rows = Value::list();
    std::vector<std::pair<std::string, std::string>> skipped;
    bool public_bank_accepted = false;
};

/// Reads the three sidecars of `content_root` against a subject-65 public bank. Never raises for bad data: a
/// sidecar that is missing or breaks any rule is skipped whole; a public bank that is not a subject-65 bank
/// with unique positive ids reads no sidecar at all.
VerifiedOfficeChoices read_verified_office_choices(const Value& public_bank, const std::filesystem::path& content_root);

/// The public bank with the accepted sidecar rows appended to its `choice_questions`, or the bank unchanged
/// when nothing was accepted.
Value with_verified_office_choices(const Value& public_bank, const std::filesystem::path& content_root);

} // namespace zedo::subjects
