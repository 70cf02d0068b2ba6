#pragma once

#include "core/animation/frame_clock.h"
#include "core/base/virtual_clock.h"
#include "preview/carousel/carousel_manager.h"

#include <gtest/gtest.h>

namespace velmora::testing {

// Pages "p1".."pN" named "Page one"... in list order.
inline QList<CarouselPageRef> numberedPages(int count)
{
    QList<CarouselPageRef> pages;
    for (int i = 1; i <= count; ++i)
        pages.append({QStringLiteral("p%1").arg(i), QStringLiteral("Name %1").arg(i)});
    return pages;
}

inline CarouselConfig enabledConfig()
{
    CarouselConfig config;
    config.enabled = true;
    return config;
}

// Virtual time and the frame clock a window would give the carousel.
class CarouselTimeFixture : public ::testing::Test
{
protected:
    VirtualClock clock;
    FrameClock frames{clock};
};

} // namespace velmora::testing
