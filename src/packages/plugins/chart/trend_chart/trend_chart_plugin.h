#pragma once

#include "core/chart/chart_model.h"
#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A multi-pen trend: live values of the bound tags are recorded as they
// arrive (one pen per value, or per element of an array value) and shown over
// the last `timeWindow` seconds; without live values it shows its stored
// samples. Long histories are decimated when painted.
class TrendChartPlugin : public BuiltinPlugin<TrendChartPlugin>
{
public:
    static constexpr const char *TYPE = "trend-chart";
    static constexpr const char *MESSAGE_KEY = "trendChart";
    static constexpr double DEFAULT_WIDTH = 400;
    static constexpr double DEFAULT_HEIGHT = 250;
    // Samples kept per pen, whatever the window.
    static constexpr size_t MAX_SAMPLES = 200'000;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    QStringList themeFollowingProperties() const override;
    // Records the live value once per change of the graphic's live values, at the graphic clock's time.
    void recordLiveValue();
    const std::vector<chart::Series> &pens() const { return m_pens; }

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
    void trim(double now);

    std::vector<chart::Series> m_pens;
    quint64 m_recordedRevision = 0;
};

} // namespace velmora
