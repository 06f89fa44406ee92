#pragma once

// Values as the rule language compares them: the finite-decimal reading of numbers and the canonical
// comparison key that keeps kinds apart (an integer never equals a double, a boolean never equals a number).

#include <optional>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "base/value.h"

namespace zedo::wps_spreadsheet_scoring {

inline constexpr std::size_t MAX_COMPARISON_ITEMS = 256;
inline constexpr std::size_t MAX_COMPARISON_DEPTH = 16;
inline constexpr std::size_t MAX_COMPARISON_NODES = 4096;
inline constexpr std::size_t MAX_COMPARISON_SCALAR_LENGTH = 65536;
inline constexpr long MAX_DECIMAL_ADJUSTED_EXPONENT = 10000;
inline constexpr std::size_t MAX_DECIMAL_COEFFICIENT_DIGITS = 10000;

/// Where a value comes from: a rule field (a fault raises RuleConfigurationError) or the model (a fault only
/// means that the value does not compare).
enum class ValueMode { Configuration, Candidate };

/// The exact decimal of a number that lies within the rule language's numeric bounds: an integer of at most
/// 40000 bits, a finite decimal with exponents within ±10000 and at most 10000 digits, or a finite double read
/// through its shortest round-trip text. In configuration mode a failure raises RuleConfigurationError with
/// `field` in front of the reason; in candidate mode it gives nothing.
std::optional<base::Decimal> finite_decimal(const base::Value& value, ValueMode mode, std::string_view field);

/// A canonical comparison key, or the reason ("depth", "nodes", "numeric", "text", "bytes", "items", "type")
/// why none could be built within the comparison limits. Two keys are equal exactly when the values compare
/// equal; their byte order is one total order over keys.
struct ComparisonKey {
    std::string key;
    std::string limit; ///< empty when the key was built
    bool ok() const { return limit.empty(); }
};

/// Builds the key of `value`. In configuration mode a non-finite double raises "comparison numeric value must
/// be finite" and a number out of bounds the finite-decimal messages with the field name "comparison value".
ComparisonKey comparison_key(const base::Value& value, ValueMode mode);

/// Validates a comparison value of a rule: its key in configuration mode; a limit raises
/// "{field} exceeds the supported comparison {reason} budget". Returns the key.
std::string validated_comparison_key(const base::Value& value, std::string_view field);

} // namespace zedo::wps_spreadsheet_scoring
