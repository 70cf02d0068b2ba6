/*
 * Collects the definitions of the compiled-in graphic types into one list and serves three needs
 * from it: registration, a JSON listing of a factory's types, and a lookup of theme-bound property
 * names by type. The list is the single source, so a type added there reaches all three. Nothing
 * is cached: each of these functions builds the list again when called, and they share no state.
 */
#include "packages/plugins/builtin_plugins.h"

#include "core/graphics/graphic_factory.h"

#include "packages/plugins/basic/button/button_plugin.h"
#include "packages/plugins/basic/datetime/datetime_plugin.h"
#include "packages/plugins/basic/image/image_plugin.h"
#include "packages/plugins/basic/label/label_plugin.h"
#include "packages/plugins/basic/naive_button/naive_button_plugin.h"
#include "packages/plugins/basic/shape/shape_plugin.h"
#include "packages/plugins/basic/textbox/textbox_plugin.h"
#include "packages/plugins/chart/chart/chart_plugin.h"
#include "packages/plugins/chart/chart_bar/chart_bar_plugin.h"
#include "packages/plugins/chart/chart_gauge/chart_gauge_plugin.h"
#include "packages/plugins/chart/chart_pie/chart_pie_plugin.h"
#include "packages/plugins/chart/multi_chart/multi_chart_plugin.h"
#include "packages/plugins/chart/trend_chart/trend_chart_plugin.h"
#include "packages/plugins/decoration/border_plugin.h"
#include "packages/plugins/decoration/head_plugin.h"
#include "packages/plugins/form/checkbox/checkbox_plugin.h"
#include "packages/plugins/form/input/input_plugin.h"
#include "packages/plugins/other/clock/clock_plugin.h"
#include "packages/plugins/other/countdown/countdown_plugin.h"
#include "packages/plugins/other/flipper_number/flipper_number_plugin.h"
#include "packages/plugins/other/number/number_plugin.h"
#include "packages/plugins/other/time_common/time_common_plugin.h"
#include "packages/plugins/system/navigation_button/navigation_button_plugin.h"
#include "packages/plugins/system/state_variable/state_variable_plugin.h"
#include "packages/plugins/system/tag_gauge/tag_gauge_plugin.h"
#include "packages/plugins/system/tag_progress/tag_progress_plugin.h"
#include "packages/plugins/system/tag_value/tag_value_plugin.h"
#include "packages/plugins/system/tag_variable/tag_variable_plugin.h"
#include "packages/plugins/system/tag_waterpolo/tag_waterpolo_plugin.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// Expands the sequence with a comma fold, which runs left to right, so Type<1> is appended first.
// The + 1 is needed because std::make_integer_sequence starts at 0 while the templates are
// numbered from 1: a count of 6 appends Type<1> to Type<6>.
template<template<int> class Type, int... N>
void appendNumbered(std::vector<PluginDefinition> &out, std::integer_sequence<int, N...>)
{
    (out.push_back(Type<N + 1>::definition()), ...);
}

} // namespace

std::vector<PluginDefinition> builtinPluginDefinitions()
{
    std::vector<PluginDefinition> all = {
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
    // decorations: border01..border19, head01..head06
    appendNumbered<BorderPlugin>(all, std::make_integer_sequence<int, decoration::BORDER_COUNT>{});
    // The count is a compile-time constant, so raising it instantiates one more HeadPlugin, which
    // must then compile.
    appendNumbered<HeadPlugin>(all, std::make_integer_sequence<int, decoration::HEAD_COUNT>{});
    return all;
}

QStringList registerBuiltinPlugins(PluginRegistrar &registrar)
{
    return registrar.registerBundledPlugins(builtinPluginDefinitions());
}

QJsonArray graphicTypeListing(const GraphicFactory &factory)
{
    // Keyed by type name, so a factory entry counts as built in by its name alone, wherever the
    // factory got it.
    QHash<QString, PluginDefinition> builtin;
    for (PluginDefinition &d : builtinPluginDefinitions())
        builtin.insert(d.type, std::move(d));
    // This is a local list, so the sort below does not reorder anything the factory holds.
    auto types = factory.getGraphicTypes();
    std::sort(types.begin(), types.end(), [](const auto &a, const auto &b) { return a->type < b->type; });
    QJsonArray out;
    for (const auto &info : types) {
        const auto own = builtin.constFind(info->type);
        // Checked before own is dereferenced below, since the end iterator must not be read. A
        // built-in type without a label function, like a type that is not built in, falls back to
        // the name the factory holds.
        const bool isBuiltin = own != builtin.constEnd();
        out.append(QJsonObject{
            {"type", info->type},
            {"category", info->category},
            {"label", isBuiltin && own->label ? own->label() : info->name},
            {"version", info->version},
            {"source", isBuiltin ? "builtin" : "server"},
        });
    }
    return out;
}

// The property names come from a virtual method, so an object is needed to ask: the matching
// definition creates a temporary graphic, which is dropped on return.
QStringList themeFollowingProperties(const QString &type)
{
    // Keeps the graphic alive until the end of the function, because plugin below only borrows it.
    const auto created = [&type]() -> GraphicPtr {
        for (const PluginDefinition &d : builtinPluginDefinitions())
            if (d.type == type)
                return d.graphic(0, 0, 0, 0);
        return nullptr;
    }();
    // A dynamic_cast of null gives null, so an unknown type and a graphic that is no BasePlugin
    // both end in the empty list.
    const auto *plugin = dynamic_cast<const BasePlugin *>(created.get());
    return plugin ? plugin->themeFollowingProperties() : QStringList{};
}

} // namespace velmora
