#pragma once

#include <cstdint>
#include <string>

// Points of network scoring rules. Rules give whole or half points, so a count of halves keeps every sum
// exact. The value also remembers whether a half-point value went into it: sums print without decimals until
// then and with at least one decimal afterwards (a question total with half-point rules prints as "20.0").
namespace zedo::network {

class Points {
public:
    Points() = default;
    /// Whole points.
    static Points whole(std::int64_t points) { return Points(points * 2, false); }
    /// A half-point value such as 0.5 or 1.5 (written with a decimal point in the rule table).
    static Points halves(std::int64_t halves) { return Points(halves, true); }
    /// Parses "2", "1" or "0.5" style texts; throws ValueError for anything that is not a multiple of 0.5.
    static Points parse(const std::string& text);

    std::int64_t half_count() const { return m_halves; }
    bool written_with_decimals() const { return m_decimals; }
    double to_double() const { return static_cast<double>(m_halves) / 2.0; }

    /// The sum; it is written with decimals when either side is.
    Points operator+(const Points& other) const
    {
        return Points(m_halves + other.m_halves, m_decimals || other.m_decimals);
    }
    Points& operator+=(const Points& other) { return *this = *this + other; }
    bool operator==(const Points& other) const { return m_halves == other.m_halves; }
    auto operator<=>(const Points& other) const { return m_halves <=> other.m_halves; }

    /// The plain form: "16", "0.5", "20.0" (at least one decimal once written with decimals).
    std::string plain_text() const;
    /// The "%g" form: "20", "18.5".
    std::string g_text() const;

private:
    Points(std::int64_t halves, bool decimals) : m_halves(halves), m_decimals(decimals) {}
    std::int64_t m_halves = 0;
    bool m_decimals = false;
};

} // namespace zedo::network
