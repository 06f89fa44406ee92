#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zedo::ui_kit {

/// A duration given as a name of MOTION or as a number of milliseconds.
using Duration = std::variant<std::string, int>;

/// One scheduled frame of a value animation: its delay from the start and the value it sets.
struct AnimationFrame {
    int delay_ms = 0;
    double value = 0.0;
};

/// Replaces the probe that reads the system's reduced-motion preference (tests use this); an empty probe goes
/// back to the platform's preference (platform::reduced_motion_preferred), which is asked anew on every call.
void set_reduced_motion_probe(std::function<bool()> probe);

/// True when reduced motion is in force (the system's preference, read on every call). A preference that cannot
/// be read counts as animations being on.
bool animations_disabled();

/// The milliseconds of a named duration; under reduced motion "page" gives the "normal" duration. An absent flag
/// asks animations_disabled. Throws base::KeyError for an unknown name.
int motion_duration(const std::string& name, std::optional<bool> reduced_motion = std::nullopt);

/// The milliseconds of a duration name or number, with the same reduced-motion rule.
int duration_ms(const Duration& duration, std::optional<bool> reduced_motion = std::nullopt);

/// True unless reduced motion is in force.
bool spatial_motion_enabled(std::optional<bool> reduced_motion = std::nullopt);

/// The scale of a pressed control: 1.0 when not pressed or without spatial motion, 0.99 for "card", else 0.98.
double interaction_scale(const std::string& kind, bool pressed, std::optional<bool> reduced_motion = std::nullopt);

/// The blend of two "#RRGGBB" colours at a progress clamped to 0..1, channels rounded half to even, as upper-case
/// "#RRGGBB". Throws base::ValueError for a colour of any other form.
std::string color_at_progress(const std::string& start, const std::string& end, double progress);

/// The eased value of a linear progress on a CURVES curve (an unknown name means "standard"), found by 12 rounds
/// of bisection on the time axis.
double cubic_bezier_progress(double progress, const std::string& curve = "standard");

/// The frames 1..steps of an animation from start to end over duration_ms (a step count below 1 counts as 1):
/// frame i at round(duration × i / steps) ms with value start + (end − start) × ease(i / steps); the last frame
/// carries exactly the end value.
std::vector<AnimationFrame> animation_frames(double start, double end, int duration_ms,
                                             const std::string& curve = "standard", int steps = 6);

} // namespace zedo::ui_kit
