/*
 * Draws a button that leads to a page or a web address, and decides whether its target is usable.
 * content() declares the look and the target, hasTarget() judges the stored target, and render()
 * turns the answer into the disabled look. The painting itself is left to NaiveButtonPlugin, and
 * no click is handled here.
 */
#include "packages/plugins/system/navigation_button/navigation_button_plugin.h"

#include "packages/plugins/basic/naive_button/naive_button_plugin.h"

namespace velmora {
namespace {

const char *EN_US = R"~({"navigationButton": {
  "label": "Navigation button", "description": "Opens a page or a web address", "panelTitle": "Navigation button settings",
  "properties": {"text": "Text", "type": "Type", "size": "Size", "transparent": "Transparent",
    "targetType": "Opens", "targetPage": "Page", "targetUrl": "Web address"},
  "options": {"default": "Default", "primary": "Primary", "success": "Success", "warning": "Warning", "error": "Error",
    "info": "Info", "small": "Small", "medium": "Medium", "large": "Large", "page": "Page", "url": "Web address"},
  "groups": {"basic": "Identity", "style": "Style", "target": "Target"}}})~";

const char *ZH_CN = R"~({"navigationButton": {
  "label": "导航按钮", "description": "打开页面或网址", "panelTitle": "导航按钮设置",
  "properties": {"text": "文本", "type": "类型", "size": "尺寸", "transparent": "透明",
    "targetType": "打开", "targetPage": "页面", "targetUrl": "网址"},
  "options": {"default": "默认", "primary": "主要", "success": "成功", "warning": "警告", "error": "错误",
    "info": "信息", "small": "小", "medium": "中", "large": "大", "page": "页面", "url": "网址"},
  "groups": {"basic": "基础", "style": "样式", "target": "目标"}}})~";

} // namespace

plugins::TypeContent NavigationButtonPlugin::content()
{
    // targetType selects which of targetPage and targetUrl counts; the other may stay filled in
    // without effect on hasTarget().
    std::vector<plugins::PropertySpec> properties = {
        {"text", "text", "Navigate", "basic"},
        {"type", "enum", "primary", "style", {"default", "primary", "success", "warning", "error", "info"}},
        {"size", "enum", "medium", "style", {"small", "medium", "large"}},
        {"transparent", "boolean", false, "style"},
        {"targetType", "enum", "page", "target", {"page", "url"}},
        {"targetPage", "text", "", "target"},
        {"targetUrl", "text", "", "target", {}, QJsonObject{{"ui", QJsonObject{{"placeholder", "https://"}}}}},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system")};
}

bool NavigationButtonPlugin::isOpenableUrl(const QUrl &url)
{
    // Lower case makes the test below independent of how the scheme was typed, so HTTPS passes
    // like https.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool NavigationButtonPlugin::hasTarget() const
{
    // Spaces around a pasted address are cut off before parsing. Any targetType other than "url"
    // falls through to the page test.
    if (styleString(QStringLiteral("targetType"), QStringLiteral("page")) == QLatin1String("url"))
        return isOpenableUrl(QUrl(styleString(QStringLiteral("targetUrl"), QString()).trimmed()));
    // Only an empty page name fails; whether a page of that name exists is not checked here.
    return !styleString(QStringLiteral("targetPage"), QString()).isEmpty();
}

void NavigationButtonPlugin::render(DrawContext &dc)
{
    // The look is filled from this element's own properties, so the fallbacks must stay in step
    // with the defaults in content().
    NaiveButtonPlugin::Look look;
    look.text = styleString(QStringLiteral("text"), QStringLiteral("Navigate"));
    look.kind = styleString(QStringLiteral("type"), QStringLiteral("primary"));
    look.size = styleString(QStringLiteral("size"), QStringLiteral("medium"));
    look.transparent = getStyleProp(QStringLiteral("transparent"), false).toBool();
    // A button that leads nowhere (no page, or an address that is not http(s)) looks disabled.
    look.disabled = !hasTarget();
    NaiveButtonPlugin::paintButton(dc, look);
}

} // namespace velmora
