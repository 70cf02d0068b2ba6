#pragma once

#include "packages/plugins/common/builtin_plugin.h"

namespace velmora {

// A themed button in the style of a UI kit: kind (primary, success, warning,
// error, info, default), size, round or circular, disabled and loading looks.
class NaiveButtonPlugin : public BuiltinPlugin<NaiveButtonPlugin>
{
public:
    static constexpr const char *TYPE = "naive-button";
    static constexpr const char *MESSAGE_KEY = "naiveButton";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    // How a button of the kit looks; the navigation button shares it.
    struct Look
    {
        QString text;
        QString kind = QStringLiteral("primary");
        QString size = QStringLiteral("medium");
        bool round = false;
        bool circle = false;
        bool disabled = false;
        bool loading = false;
        bool transparent = false; // outline and text only
    };

    void render(DrawContext &dc) override;
    // The fill colour of a kind; "@token:primary" for primary.
    static QString kindColor(const QString &kind);
    static void paintButton(DrawContext &dc, const Look &look);

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
