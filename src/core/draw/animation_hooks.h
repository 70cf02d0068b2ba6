#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace velmora {

// The current enter-animation transform of a graphic (angles in radians).
struct AnimationTransform
{
    double opacity = 1;
    double skewX = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    double translateX = 0;
    double translateY = 0;
    std::optional<QRectF> clip;
};

// The enter-animation engine of a page, as the draw pipeline sees it.
class EnterAnimationSource
{
public:
    virtual ~EnterAnimationSource() = default;
    virtual std::optional<AnimationTransform> transformFor(const QString &id, double width, double height) = 0;
};

// The current loop-animation values; a missing member leaves that part alone.
struct LoopTransform
{
    std::optional<double> translateX;
    std::optional<double> translateY;
    std::optional<double> rotate; // radians
    std::optional<double> scaleX;
    std::optional<double> scaleY;
    std::optional<double> opacity;
};

// The loop-animation engine of a page, as the draw pipeline sees it.
class LoopAnimationSource
{
public:
    virtual ~LoopAnimationSource() = default;
    virtual bool isPlaying(const QString &id) const = 0;
    virtual void start(const QString &id) = 0;
    virtual void configure(const QString &id, const QString &type, double durationMs, double speed) = 0;
    virtual std::optional<LoopTransform> transformFor(const QString &id) = 0;
};

// What a page context lends the painter; either may be absent (editor, tests).
struct AnimationHooks
{
    EnterAnimationSource *enter = nullptr;
    LoopAnimationSource *loop = nullptr;
};

} // namespace velmora
