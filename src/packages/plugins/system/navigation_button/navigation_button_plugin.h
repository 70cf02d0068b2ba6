#pragma once

#include "packages/plugins/common/builtin_plugin.h"

#include <QUrl>

namespace velmora {

// A button that opens a page of the project or a web address when clicked in
// the preview (the preview follows `targetType`, `targetPage`, `targetUrl`).
class NavigationButtonPlugin : public BuiltinPlugin<NavigationButtonPlugin>
{
public:
    static constexpr const char *TYPE = "navigation-button";
    static constexpr const char *MESSAGE_KEY = "navigationButton";
    static constexpr double DEFAULT_WIDTH = 100;
    static constexpr double DEFAULT_HEIGHT = 40;
    using BuiltinPlugin::BuiltinPlugin;

    void render(DrawContext &dc) override;
    // Only http and https addresses are opened; anything else (file:, javascript:...) is refused.
    static bool isOpenableUrl(const QUrl &url);
    // Whether a click leads anywhere: a named page, or an openable address.
    bool hasTarget() const;

private:
    friend BuiltinPlugin;
    static plugins::TypeContent content();
};

} // namespace velmora
