/*
 * Shows a picture, or a coloured box with text, picked by a tag's value. stateRules() loads the
 * rule list, matchRule() picks the first rule that the reading meets, and render() draws the
 * rule's image if the shared ImageSourceCache has it. Otherwise the rule's colour and text are
 * drawn, or the plain reading when no rule matches. isPictureStable() repeats the same choice of
 * rule, so the two must change together.
 */
#include "packages/plugins/system/state_variable/state_variable_plugin.h"

#include "packages/plugins/basic/image/image_source_cache.h"
#include "packages/plugins/common/tag_display.h"
#include "packages/plugins/common/value_text.h"

#include <QJsonDocument>
#include <QPainter>

namespace velmora {
namespace {

// The raw string needs its ~ delimiter: the label "State rules (JSON)" contains a bracket followed
// by a quote, which would end a plain raw string early.
const char *EN_US = R"~({"stateVariable": {
  "label": "State variable", "description": "A picture chosen by a tag's value", "panelTitle": "State variable settings",
  "properties": {"value": "Value", "stateRules": "State rules (JSON)", "imageFit": "Picture fit",
    "decimalPlaces": "Decimal places", "imageScale": "Picture scale", "imageRotation": "Picture rotation",
    "textColor": "Text colour"},
  "options": {"contain": "Fit inside", "cover": "Cover", "fill": "Stretch"},
  "groups": {"data": "Data", "rules": "States", "style": "Style"}}})~";

const char *ZH_CN = R"~({"stateVariable": {
  "label": "状态变量", "description": "按变量值显示对应图片", "panelTitle": "状态变量设置",
  "properties": {"value": "数值", "stateRules": "状态规则（JSON）", "imageFit": "图片适应",
    "decimalPlaces": "小数位数", "imageScale": "图片缩放", "imageRotation": "图片旋转",
    "textColor": "文字颜色"},
  "options": {"contain": "包含", "cover": "覆盖", "fill": "拉伸"},
  "groups": {"data": "数据", "rules": "状态", "style": "样式"}}})~";

const char *DEFAULT_RULES = R"([{"value":0,"text":"OFF","color":"#8C8C8CFF"},{"value":1,"text":"ON","color":"#52C41AFF"}])";

// Places a picture of the given size centred on the box. A 200 x 100 picture in a 100 x 100 box
// becomes 100 x 50 with "contain" and 200 x 100 with "cover", which reaches 50 past the left and
// right edges; nothing is clipped here. Any other fit word acts like "contain", apart from "fill".
QRectF fitted(const QSizeF &picture, const QRectF &box, const QString &fit)
{
    // An empty picture has no proportions to keep, so it gets the whole box as "fill" does.
    if (fit == QLatin1String("fill") || picture.isEmpty())
        return box;
    const QSizeF size = picture.scaled(box.size(), fit == QLatin1String("cover") ? Qt::KeepAspectRatioByExpanding
                                                                                  : Qt::KeepAspectRatio);
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(),
                  size.height());
}

} // namespace

plugins::TypeContent StateVariablePlugin::content()
{
    std::vector<plugins::PropertySpec> properties = {
        plugins::valueProperty(),
        {"stateRules", "text", DEFAULT_RULES, "rules", {}, QJsonObject{{"ui", QJsonObject{{"type", "textarea"}}}}},
        {"imageFit", "enum", "contain", "style", {"contain", "cover", "fill"}},
        plugins::decimalsProperty(0),
        {"imageScale", "number", 1, "style", {}, QJsonObject{{"valueSchema", QJsonObject{{"min", 0.1}, {"max", 5}}}}},
        {"imageRotation", "number", 0, "style"},
        {"textColor", "color", "#FFFFFFFF", "style"},
    };
    return {std::move(properties), EN_US, ZH_CN, QStringLiteral("system"), true};
}

QJsonArray StateVariablePlugin::stateRules() const
{
    const QJsonValue stored = getStyleProp(QStringLiteral("stateRules"));
    if (stored.isArray())
        return stored.toArray();
    // Broken JSON, empty text or a top-level object all give an empty array, so no rule matches
    // and no error is raised.
    return QJsonDocument::fromJson(stored.toString().toUtf8()).array();
}

// List order decides when several rules fit, so narrow rules belong before wide ones. With values
// 0 and 1 in the list, a reading of 1 fails the first rule and returns the second.
std::optional<QJsonObject> StateVariablePlugin::matchRule(const QJsonArray &rules, const plugins::TagReading &reading)
{
    for (const QJsonValue &entry : rules) {
        const QJsonObject rule = entry.toObject();
        if (rule.contains(QLatin1String("value"))) {
            const QJsonValue want = rule.value(QLatin1String("value"));
            // A numeric rule compares numbers exactly, without tolerance. Any other rule compares
            // text, so the string "1" also meets a numeric reading of 1.
            const bool same = want.isDouble() ? reading.hasNumber() && want.toDouble() == reading.number
                                              : want.toVariant().toString() == reading.value.toVariant().toString();
            // A missing reading turns into empty text and would otherwise match a rule whose value
            // is empty or null.
            if (same && !reading.value.isNull() && !reading.value.isUndefined())
                return rule;
            // A rule with a value is never tried as a range, even if it also has min or max.
            continue;
        }
        // A rule with neither value nor range end is skipped; with both ends open it would match
        // every number.
        if (!reading.hasNumber() || !(rule.contains(QLatin1String("min")) || rule.contains(QLatin1String("max"))))
            continue;
        // An end that is absent or not a number counts as open. Both ends are inclusive, so with
        // ranges 0 to 50 and 50 to 100 a reading of 50 goes to whichever comes first.
        const double min = rule.value(QLatin1String("min")).toDouble(-INFINITY);
        const double max = rule.value(QLatin1String("max")).toDouble(INFINITY);
        if (reading.number >= min && reading.number <= max)
            return rule;
    }
    return std::nullopt;
}

bool StateVariablePlugin::isPictureStable() const
{
    // Must read the tag and match the rules just as render() does, or the answer would concern
    // another picture.
    const auto rule = matchRule(stateRules(), plugins::readTag(*this, 0));
    const QString src = rule ? rule->value(QLatin1String("image")).toString() : QString();
    // Without an image there is nothing to wait for, so the look counts as stable at once.
    return src.isEmpty() || ImageSourceCache::instance().settled(src);
}

void StateVariablePlugin::render(DrawContext &dc)
{
    plugins::QualityLook quality(dc, *this);
    const QRectF box(QPointF(0, 0), dc.bounds().size());
    const plugins::TagReading reading = plugins::readTag(*this, 0);
    const std::optional<QJsonObject> rule = matchRule(stateRules(), reading);
    const QString src = rule ? rule->value(QLatin1String("image")).toString() : QString();
    // If the cache gives no usable image, control falls through to the coloured state below.
    if (const QImage *picture = src.isEmpty() ? nullptr : ImageSourceCache::instance().get(src);
        picture && !picture->isNull()) {
        QPainter &p = dc.ctx().painter();
        p.save();
        // Moving the origin to the centre and back makes the picture turn and grow about its
        // middle. At scale 2 in a 100 x 100 box, the centre stays put and the corner (0, 0) lands
        // on (-50, -50).
        p.translate(box.center());
        p.rotate(styleNumber(QStringLiteral("imageRotation"), 0));
        // The lower limit keeps a stored 0 from collapsing the picture and a negative value from
        // mirroring it.
        const double scale = std::clamp(styleNumber(QStringLiteral("imageScale"), 1), 0.1, 5.0);
        p.scale(scale, scale);
        p.translate(-box.center());
        dc.ctx().drawImage(*picture, fitted(picture->size(), box, styleString(QStringLiteral("imageFit"), QStringLiteral("contain"))));
        p.restore();
        return;
    }
    // No picture: the state's colour with its text, or the plain value when no rule matches.
    const QString fill = rule ? rule->value(QLatin1String("color")).toString(QStringLiteral("#8C8C8CFF"))
                              : QStringLiteral("#00000000");
    dc.fillRoundedRect(box, std::min(box.width(), box.height()) * 0.1, fill);
    plugins::ValueText t;
    // A rule's text wins whenever the key is present, even if it is empty; only a rule without the
    // key shows the reading.
    t.value = rule && rule->contains(QLatin1String("text")) ? rule->value(QLatin1String("text")).toString() : reading.text;
    // The text grows with the box: height 100 gives size 25, and the limit of 48 is reached at
    // height 192.
    t.font = plugins::cssFont(std::clamp(box.height() * 0.25, 8.0, 48.0), QStringLiteral("bold"));
    t.color = rule ? plugins::colorProp(dc, *this, QStringLiteral("textColor"), QStringLiteral("#FFFFFFFF"))
                   : plugins::colorProp(dc, *this, QStringLiteral("unitFontColor"), QStringLiteral("@token:text"));
    t.align = QStringLiteral("center");
    t.padding = 2;
    plugins::paintValueText(dc, box, t);
}

} // namespace velmora
