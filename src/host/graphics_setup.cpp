/*
 * Connects the drawing code to the current theme and the message catalogue. The constructor hands
 * over the translate function, registers the built-in plugins with their texts and installs the
 * token source for colour lookups. The theme manager is held by reference, so it has to outlive
 * this object.
 */
#include "host/graphics_setup.h"

#include "core/draw/graphic_picture_cache.h"
#include "core/graphics/error_service.h"
#include "core/graphics/plugin_definition.h"
#include "packages/plugins/builtin_plugins.h"
#include "packages/plugins/common/plugin_support.h"
#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

namespace velmora {

namespace {

// Walks the token once, turning a dot into a dash and a capital into a dash plus its lower case:
// "panel.gridLine" becomes "--panel-grid-line".
QString variableName(const QString &token)
{
    QString out = QStringLiteral("--");
    for (const QChar c : token) {
        if (c == QLatin1Char('.')) {
            out += QLatin1Char('-');
        } else if (c.isUpper()) {
            out += QLatin1Char('-');
            out += c.toLower();
        } else {
            out += c;
        }
    }
    return out;
}

QString translate(const QString &key)
{
    return MessageCatalog::instance().translate(key);
}

} // namespace

std::optional<QString> ThemeManagerTokenSource::tokenColor(const QString &name) const
{
    const QString value = m_theme.appliedVariables().value(variableName(name));
    // An unknown variable reads as an empty string and ends here too, like a value not written in
    // # form.
    if (!value.startsWith(QLatin1Char('#')))
        return std::nullopt;
    return value;
}

GraphicsSetup::GraphicsSetup(ThemeManager &theme, QObject *parent) : QObject(parent), m_tokens(theme)
{
    errorService().setTranslator(translate);
    plugins::setMessageLookup(translate);
    PluginRegistrar registrar({}, [](const QString &locale, const QJsonObject &messages) {
        MessageCatalog::instance().registerLocaleMessages(locale, messages);
    });
    registerBuiltinPlugins(registrar);

    ThemeColorResolver::setApplicationSource(&m_tokens);
    connect(&theme, &ThemeManager::themeChanged, this, [] { GraphicPictureCache::themeChanged(); });
}

GraphicsSetup::~GraphicsSetup()
{
    // m_tokens is destroyed right after this, so the resolver must not keep the pointer.
    ThemeColorResolver::setApplicationSource(nullptr);
}

} // namespace velmora
