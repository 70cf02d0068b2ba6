/*
 * Defines one plugin class per header number from a single template. The number N selects the type
 * name and default size from the tables below and is passed on to headContent and paintHead, which
 * hold the differences between the headers.
 */
#pragma once

#include "packages/plugins/common/builtin_plugin.h"
#include "packages/plugins/decoration/border_plugin.h"

#include <array>

namespace velmora {

namespace decoration {
// The tables share one order, with header N at index N - 1. Raising the count without adding
// entries would still compile, but leave a null name and zero sizes at the end.
inline constexpr int HEAD_COUNT = 6;
inline constexpr std::array<const char *, HEAD_COUNT> HEAD_TYPES = {"head01", "head02", "head03",
                                                                     "head04", "head05", "head06"};
inline constexpr std::array<double, HEAD_COUNT> HEAD_WIDTHS = {400, 400, 500, 400, 400, 500};
inline constexpr std::array<double, HEAD_COUNT> HEAD_HEIGHTS = {30, 3, 70, 30, 30, 70};

plugins::TypeContent headContent(int n);
void paintHead(int n, DrawContext &dc, const BasePlugin &graphic);
} // namespace decoration

// Decorative header number N (1..6): lines across a page's top; head03 and
// head06 carry a title text.
template<int N>
class HeadPlugin : public BuiltinPlugin<HeadPlugin<N>>
{
public:
    static constexpr const char *TYPE = decoration::HEAD_TYPES[N - 1];
    static constexpr const char *MESSAGE_KEY = decoration::HEAD_TYPES[N - 1];
    static constexpr double DEFAULT_WIDTH = decoration::HEAD_WIDTHS[N - 1];
    static constexpr double DEFAULT_HEIGHT = decoration::HEAD_HEIGHTS[N - 1];
    using BuiltinPlugin<HeadPlugin<N>>::BuiltinPlugin;

    void render(DrawContext &dc) override { decoration::paintHead(N, dc, *this); }
    QStringList themeFollowingProperties() const override { return decoration::decorationThemeFollowing(); }

private:
    // Lets the base class reach the private content().
    friend BuiltinPlugin<HeadPlugin<N>>;
    static plugins::TypeContent content() { return decoration::headContent(N); }
};

} // namespace velmora
