#include "packages/plugins/builtin_plugins.h"

#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/datetime/datetime_plugin.h"
#include "packages/plugins/form/checkbox/checkbox_plugin.h"
#include "packages/plugins/form/input/input_plugin.h"
#include "packages/plugins/other/clock/clock_plugin.h"
#include "packages/plugins/other/countdown/countdown_plugin.h"
#include "packages/plugins/other/flipper_number/flipper_number_plugin.h"
#include "packages/plugins/other/number/number_plugin.h"
#include "packages/plugins/other/time_common/time_common_plugin.h"
#include "packages/plugins/chart/chart/chart_plugin.h"
#include "packages/plugins/chart/chart_bar/chart_bar_plugin.h"
#include "packages/plugins/chart/chart_gauge/chart_gauge_plugin.h"
#include "packages/plugins/chart/chart_pie/chart_pie_plugin.h"
#include "packages/plugins/chart/multi_chart/multi_chart_plugin.h"
#include "packages/plugins/chart/trend_chart/trend_chart_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"
#include "packages/plugins/system/navigation_button/navigation_button_plugin.h"
#include "packages/plugins/system/state_variable/state_variable_plugin.h"
#include "packages/plugins/system/tag_gauge/tag_gauge_plugin.h"
#include "packages/plugins/system/tag_progress/tag_progress_plugin.h"
#include "packages/plugins/system/tag_value/tag_value_plugin.h"
#include "packages/plugins/system/tag_variable/tag_variable_plugin.h"
#include "packages/plugins/system/tag_waterpolo/tag_waterpolo_plugin.h"

namespace velmora {

std::vector<PluginDefinition> builtinPluginDefinitions()
{
    return {
        // basic
        ButtonPlugin::definition(), ImagePlugin::definition(), LabelPlugin::definition(),
        NaiveButtonPlugin::definition(), ShapePlugin::definition(), TextboxPlugin::definition(),
        DatetimePlugin::definition(),
        // system
        NavigationButtonPlugin::definition(), StateVariablePlugin::definition(), TagGaugePlugin::definition(),
        TagProgressPlugin::definition(), TagValuePlugin::definition(), TagVariablePlugin::definition(),
        TagWaterpoloPlugin::definition(),
        // chart
        ChartPlugin::definition(), ChartBarPlugin::definition(), ChartGaugePlugin::definition(),
        ChartPiePlugin::definition(), MultiChartPlugin::definition(), TrendChartPlugin::definition(),
        // form
        CheckboxPlugin::definition(), InputPlugin::definition(),
        // other decorations
        ClockPlugin::definition(), CountdownPlugin::definition(), FlipperNumberPlugin::definition(),
        NumberPlugin::definition(), TimeCommonPlugin::definition(),
    };
}

QStringList registerBuiltinPlugins(PluginRegistrar &registrar)
{
    return registrar.registerBundledPlugins(builtinPluginDefinitions());
}

QStringList themeFollowingProperties(const QString &type)
{
    const auto created = [&type]() -> GraphicPtr {
        for (const PluginDefinition &d : builtinPluginDefinitions())
            if (d.type == type)
                return d.graphic(0, 0, 0, 0);
        return nullptr;
    }();
    const auto *plugin = dynamic_cast<const BasePlugin *>(created.get());
    return plugin ? plugin->themeFollowingProperties() : QStringList{};
}

} // namespace velmora
