#pragma once

#include "core/draw/base_plugin.h"
#include "core/graphics/graphic_factory.h"
#include "core/graphics/plugin_definition.h"
#include "packages/plugins/common/plugin_support.h"

namespace velmora {

// The base of each built-in type. The type states its name (TYPE), message key
// (MESSAGE_KEY), default size (DEFAULT_WIDTH, DEFAULT_HEIGHT) and a static
// content(): its properties and message tables. Everything derived from those,
// the definition, the constructor and the defaults a new graphic starts with,
// lives here once.
template<typename Derived>
class BuiltinPlugin : public BasePlugin
{
public:
    // Default arguments are read when a constructor is called, so the type's
    // own size is complete by then.
    BuiltinPlugin(double x = 0, double y = 0, double width = Derived::DEFAULT_WIDTH,
                  double height = Derived::DEFAULT_HEIGHT) :
        BasePlugin(QString::fromLatin1(Derived::TYPE), x, y, width, height)
    {
        setDefaultProps(definition().defaultProps);
    }

    static const PluginDefinition &definition()
    {
        static const PluginDefinition d = plugins::makeDefinition(setup());
        return d;
    }

private:
    static plugins::TypeSetup setup()
    {
        plugins::TypeContent content = Derived::content();
        plugins::TypeSetup s;
        s.type = QString::fromLatin1(Derived::TYPE);
        s.pluginKey = QString::fromLatin1(Derived::MESSAGE_KEY);
        s.constructor = constructorFor<Derived>();
        s.category = content.category;
        s.properties = std::move(content.properties);
        s.enUS = plugins::localeTable(content.enUS);
        s.zhCN = plugins::localeTable(content.zhCN);
        s.enUS = plugins::withSharedLabels(s.enUS, s.pluginKey, content.sharedEnUS);
        s.zhCN = plugins::withSharedLabels(s.zhCN, s.pluginKey, content.sharedZhCN);
        if (content.boundToTag) {
            for (plugins::PropertySpec &field : plugins::tagFieldProperties())
                s.properties.push_back(std::move(field));
            s.enUS = plugins::withSharedLabels(s.enUS, s.pluginKey, plugins::tagFieldLabels(QStringLiteral("en-US")));
            s.zhCN = plugins::withSharedLabels(s.zhCN, s.pluginKey, plugins::tagFieldLabels(QStringLiteral("zh-CN")));
        }
        s.defaultWidth = Derived::DEFAULT_WIDTH;
        s.defaultHeight = Derived::DEFAULT_HEIGHT;
        return s;
    }
};

} // namespace velmora
