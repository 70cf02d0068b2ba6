#pragma once

#include "packages/plugins/common/builtin_plugin.h"

#include <array>

namespace velmora {

namespace decoration {
inline constexpr int BORDER_COUNT = 19;
inline constexpr std::array<const char *, BORDER_COUNT> BORDER_TYPES = {
    "border01", "border02", "border03", "border04", "border05", "border06", "border07", "border08", "border09", "border10",
    "border11", "border12", "border13", "border14", "border15", "border16", "border17", "border18", "border19"};

// What border N states and how it is drawn; shared by the nineteen types.
plugins::TypeContent borderContent(int n);
void paintBorder(int n, DrawContext &dc, const BasePlugin &graphic);
QStringList decorationThemeFollowing();
} // namespace decoration

// Decorative frame number N (1..19): lines, corners and ornaments in
// `color1` and `color2` around an optional background.
template<int N>
class BorderPlugin : public BuiltinPlugin<BorderPlugin<N>>
{
public:
    static constexpr const char *TYPE = decoration::BORDER_TYPES[N - 1];
    static constexpr const char *MESSAGE_KEY = decoration::BORDER_TYPES[N - 1];
    static constexpr double DEFAULT_WIDTH = 400;
    static constexpr double DEFAULT_HEIGHT = 300;
    using BuiltinPlugin<BorderPlugin<N>>::BuiltinPlugin;

    void render(DrawContext &dc) override { decoration::paintBorder(N, dc, *this); }
    QStringList themeFollowingProperties() const override { return decoration::decorationThemeFollowing(); }

private:
    friend BuiltinPlugin<BorderPlugin<N>>;
    static plugins::TypeContent content() { return decoration::borderContent(N); }
};

} // namespace velmora
