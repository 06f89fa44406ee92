/*
 * Supplies the timing, scaling, colour blending and easing for animations, based on the MOTION and
 * CURVES tables. One replaceable probe answers whether reduced motion is in force, and the
 * duration and scale functions consult it when the caller passes no flag. animation_frames turns a
 * start and an end value into a schedule by sending each linear fraction through
 * cubic_bezier_progress. Apart from the probe, nothing here keeps state between calls.
 */
#include "ui_kit/ui_motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "platform/desktop.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

namespace {

// Holds the one piece of shared state; an empty function here makes animations_disabled ask the
// platform.
std::function<bool()>& reduced_motion_probe()
{
    static std::function<bool()> probe;
    return probe;
}

// Reads the red, green and blue channels of a "#RRGGBB" text.
std::array<int, 3> channels(const std::string& colour)
{
    const auto parsed = hex_colour_channels(colour);
    if (!parsed) {
        throw base::ValueError("expected a #RRGGBB colour: " + colour);
    }
    return *parsed;
}

// Evaluates one axis of the curve at parameter t. The end points are 0 and 1, so the start term
// vanishes and the end term is plain t * t * t.
double bezier_axis(double t, double c1, double c2)
{
    const double u = 1.0 - t;
    return 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 + t * t * t;
}

} // namespace

void set_reduced_motion_probe(std::function<bool()> probe)
{
    reduced_motion_probe() = std::move(probe);
}

bool animations_disabled()
{
    const auto& probe = reduced_motion_probe();
    try {
        return probe ? probe() : platform::reduced_motion_preferred();
    } catch (...) {
        // A preference that cannot be read counts as animations being on.
        return false;
    }
}

int motion_duration(const std::string& name, std::optional<bool> reduced_motion)
{
    const auto& table = MOTION();
    const auto found = table.find(name);
    if (found == table.end()) {
        throw base::KeyError(name);
    }
    // Only "page" is shortened, from 240 to 200 ms; "slow" keeps its 320 ms even under reduced
    // motion.
    if (name == "page" && reduced_motion.value_or(animations_disabled())) {
        return table.at("normal");
    }
    return found->second;
}

int duration_ms(const Duration& duration, std::optional<bool> reduced_motion)
{
    if (const auto* name = std::get_if<std::string>(&duration)) {
        return motion_duration(*name, reduced_motion);
    }
    return std::get<int>(duration);
}

bool spatial_motion_enabled(std::optional<bool> reduced_motion)
{
    return !reduced_motion.value_or(animations_disabled());
}

double interaction_scale(const std::string& kind, bool pressed, std::optional<bool> reduced_motion)
{
    if (!pressed || !spatial_motion_enabled(reduced_motion)) {
        return 1.0;
    }
    return kind == "card" ? 0.99 : 0.98;
}

std::string color_at_progress(const std::string& start, const std::string& end, double progress)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    const auto from = channels(start);
    const auto to = channels(end);
    // Eight bytes hold '#', six digits and the terminating zero, which is why the channels must
    // stay within 0..255.
    char text[8];
    int blended[3];
    for (std::size_t i = 0; i < 3; ++i) {
        const double value = std::nearbyint(from[i] + (to[i] - from[i]) * p);
        blended[i] = static_cast<int>(std::clamp(value, 0.0, 255.0));
    }
    std::snprintf(text, sizeof text, "#%02X%02X%02X", blended[0], blended[1], blended[2]);
    return text;
}

double cubic_bezier_progress(double progress, const std::string& curve)
{
    const double p = std::clamp(progress, 0.0, 1.0);
    // The ends are returned exactly, since bisection would only come close to them.
    if (p == 0.0 || p == 1.0) {
        return p;
    }
    const auto& curves = CURVES();
    const auto found = curves.find(curve);
    const BezierCurve& points = found == curves.end() ? curves.at("standard") : found->second;
    double low = 0.0;
    double high = 1.0;
    double t = p;
    for (int round = 0; round < 12; ++round) {
        // The search relies on the time axis rising with t. It starts at p, and twelve rounds
        // leave t within 1/4096 of the solution.
        if (bezier_axis(t, points.x1, points.x2) < p) {
            low = t;
        } else {
            high = t;
        }
        t = (low + high) / 2.0;
    }
    return bezier_axis(t, points.y1, points.y2);
}

std::vector<AnimationFrame> animation_frames(double start, double end, int duration_ms, const std::string& curve,
                                             int steps)
{
    const int count = std::max(1, steps);
    std::vector<AnimationFrame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        const double fraction = static_cast<double>(i) / count;
        // Delays count from the start, not from the previous frame: 200 ms in 6 steps gives 33,
        // 67, 100, 133, 167 and 200.
        const int delay = static_cast<int>(std::nearbyint(duration_ms * fraction));
        const double value = i == count ? end : start + (end - start) * cubic_bezier_progress(fraction, curve);
        frames.push_back({delay, value});
    }
    return frames;
}

} // namespace zedo::ui_kit
