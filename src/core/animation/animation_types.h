#pragma once

#include "core/animation/easing.h"
#include "core/draw/animation_hooks.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

namespace animation {
inline constexpr double SHORT_DIST = 150;
inline constexpr double LONG_DIST = 600;
inline constexpr double LIGHT_SPEED_SKEW = 30 * 3.14159265358979323846 / 180;
inline constexpr double SHAKE_AMP = 8;
inline constexpr double SCALE_PULSE_MIN = 0.9;
inline constexpr double FAN_SWING_MAX_ANGLE = 15 * 3.14159265358979323846 / 180;
inline constexpr char LOOP_PREFIX[] = "loop-";
} // namespace animation

// The enter transform of `type` at eased progress p for a graphic of the given
// size; the identity for a type without a function.
AnimationTransform getAnimationTransform(const QString &type, double p, double width, double height);
bool isEnterAnimationType(const QString &type);

// The loop transform of `type` at phase t in [0, 1); nothing for "none" and
// for a type without a function.
std::optional<LoopTransform> getLoopTransform(const QString &type, double t);

// The 36 enter types.
const std::vector<NamedLabel> &enterAnimationLabels();
// "none" and the 10 loop types.
const std::vector<NamedLabel> &loopAnimationLabels();
// The enter types, then the loop types with the prefix "loop-".
const std::vector<NamedLabel> &allAnimationLabels();

} // namespace velmora
