/*
 * Converts points between rule text and an exact count of halves, refusing invalid values while
 * parsing.
 */
#include "network/points.h"

#include "base/errors.h"
#include "base/numbers.h"

namespace zedo::network {

Points Points::parse(const std::string& text)
{
    const std::optional<base::Decimal> number = base::parse_bounded_decimal(text);
    if (!number || !number->is_finite()) {
        throw base::ValueError("规则分值无效：" + text);
    }
    // Doubling makes valid values whole: "0.5" gives 1 half, while "0.25" gives 1/2 and is
    // refused.
    const base::Rational doubled = number->to_rational() * 2;
    if (doubled.get_den() != 1 || doubled < 0 || !doubled.get_num().fits_slong_p()) {
        throw base::ValueError("规则分值无效：" + text);
    }
    return Points(doubled.get_num().get_si(), text.find_first_of(".eE") != std::string::npos);
}

std::string Points::plain_text() const
{
    if (!m_decimals) {
        // Without decimals the count is even, so this division loses nothing.
        return std::to_string(m_halves / 2);
    }
    return base::float_repr(to_double());
}

std::string Points::g_text() const
{
    return base::format_g(to_double());
}

} // namespace zedo::network
