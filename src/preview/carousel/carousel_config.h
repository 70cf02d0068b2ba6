#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

enum class CarouselTransition { None, Fade, SlideLeft, SlideRight };

// "none", "fade", "slide-left", "slide-right"; anything else reads as "fade".
QString transitionName(CarouselTransition transition);
CarouselTransition transitionFromName(const QString &name);

// How a project's pages rotate in the preview, stored as the project's `config.carousel`.
struct CarouselConfig
{
    bool enabled = false;
    qint64 interval = 10000; // ms each page is shown
    QStringList pageIds;     // pages taking part; empty means all pages
    bool loop = true;
    CarouselTransition transition = CarouselTransition::Fade;
    bool autoStart = false;
    bool showSinglePage = false;

    // Defaults with the valid members of `json` over them; anything else (not
    // an object, wrong types, bad intervals) keeps the defaults.
    static CarouselConfig fromJSON(const QJsonValue &json);
    // This configuration with the valid members of `changes` over it.
    CarouselConfig merged(const QJsonObject &changes) const;
    QJsonObject toJSON() const;

    // Controls are shown and a start is allowed: more than one page or single pages wanted.
    bool allowsPageCount(int pageCount) const { return pageCount > 1 || showSinglePage; }
    // The visibility rule of the controls and the indicator.
    bool showsControls(int pageCount) const { return enabled && allowsPageCount(pageCount); }

    bool operator==(const CarouselConfig &) const = default;
};

inline const CarouselConfig DEFAULT_CAROUSEL_CONFIG{};

// A stored interval below a second would switch pages as fast as the timer can
// fire; above a day it is no carousel. Both fall back to the default.
constexpr qint64 MIN_CAROUSEL_INTERVAL_MS = 1000;
constexpr qint64 MAX_CAROUSEL_INTERVAL_MS = 24LL * 60 * 60 * 1000;

// The intervals the settings offer ("10s" ... "120s").
constexpr std::array<qint64, 5> CAROUSEL_INTERVAL_OPTIONS{10000, 15000, 30000, 60000, 120000};

} // namespace velmora
