/*
 * Builds the parts of the style tab that edit a type's own fields, fill and border, text, shadow
 * and enter animation. A builder creates a group, asks m_form.binder for editors by dotted path,
 * such as "style.borderWidth", and returns the group for the caller to place, so the binder must
 * be in m_form before a builder runs. The colour and shadow switches have no path of their own;
 * handlers registered with onRefresh derive them from the shown values. Those handlers read m_form
 * and m_graphicId when they run, not when they were made, so their form has to be the shown one.
 */
#include "editor/properties/style_tab.h"

#include "core/animation/animation_types.h"
#include "core/graphics/config_template_manager.h"
#include "core/i18n/message_catalog.h"
#include "editor/properties/color_field.h"
#include "editor/properties/property_committer.h"
#include "editor/properties/property_group.h"
#include "editor/properties/record_field_binder.h"
#include "editor/properties/shadow_swatch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>

namespace velmora {

namespace {

// A text equal to its key counts as untranslated. The order is the translation, then the schema's
// plain label, then the field name, so a field "max" with neither key nor label is shown as "max".
QString fieldLabel(const PanelField &field)
{
    const QString text = field.labelKey.isEmpty() ? QString() : msg(field.labelKey);
    if (!text.isEmpty() && text != field.labelKey)
        return text;
    return field.label.isEmpty() ? field.name : field.label;
}

// The texts keep the order of the keys. Callers pass them beside a list of stored values and the
// two are matched by position, so both lists need the same order and length.
QStringList translated(std::initializer_list<const char *> keys)
{
    QStringList texts;
    for (const char *key : keys)
        texts << msg(QString::fromLatin1(key));
    return texts;
}

} // namespace

// Makes one row for each schema field that gets an editor. The result is null when the type has no
// schema or one without fields, so the caller must check it before adding the group.
PropertyGroup *StyleTab::genericGroup(const BaseGraphic &graphic, QWidget *parent)
{
    // Cleared before the early return, so that a type without a schema does not keep names listed
    // earlier.
    m_form.schemaFields.clear();
    const std::shared_ptr<const PanelSchema> schema = m_templates.getPluginSchema(graphic.type());
    if (!schema || schema->fields.empty())
        return nullptr;
    auto *group = new PropertyGroup(QStringLiteral("genericGroup"), msg(QStringLiteral("stylePanel.advanced")), true,
                                    parent);
    // With propsPath "props" a field "max" is edited at "props.max"; with an empty propsPath it is
    // edited at plain "max".
    const QString prefix = schema->propsPath.isEmpty() ? QString() : schema->propsPath + QLatin1Char('.');
    for (const PanelField &field : schema->fields) {
        const QString path = prefix + field.name;
        const QJsonValue fallback = field.defaultValue.value_or(QJsonValue());
        QWidget *editor = nullptr;
        if (field.type == field_types::NUMBER || field.type == field_types::RANGE) {
            // The step also decides the decimals: 0.1 gives two, while 1 or 5 gives none. Limits
            // the schema leaves out become -1e9 and 1e9.
            const double step = field.step.value_or(1);
            editor = m_form.binder->number(path, fallback.isUndefined() ? 0 : fallback,
                                      {field.min.value_or(-1e9), field.max.value_or(1e9), step, step < 1 ? 2 : 0},
                                      group);
        } else if (field.type == field_types::COLOR) {
            editor = m_form.binder->color(path, fallback.toString(), group);
        } else if (field.type == field_types::BOOLEAN || field.type == field_types::CHECKBOX) {
            editor = m_form.binder->check(path, fallback.toBool(), QString(), group);
        } else if (field.type == field_types::SELECT) {
            QJsonArray values;
            QStringList labels;
            // Both lists grow in the same pass, so entry n of one belongs to entry n of the other.
            // An option's translation key wins over its plain label.
            for (const FieldOption &option : resolveFieldOptions(field, {})) {
                values.append(option.value);
                labels << (option.labelKey.isEmpty() ? option.label : msg(option.labelKey));
            }
            editor = m_form.binder->choice(path, fallback, values, labels, group);
        } else if (field.type != field_types::COLOR_ARRAY) {
            // Any type not handled above is edited as text, except a colour array, which gets no
            // editor. Going through toVariant() keeps defaults that are not strings: 12 becomes
            // "12", where QJsonValue::toString() alone would give an empty text.
            editor = m_form.binder->text(path, fallback.toVariant().toString(), group);
        }
        if (!editor)
            continue;
        // Listed only once an editor exists, so the names here match the rows of the group.
        m_form.schemaFields << field.name;
        group->addRow(fieldLabel(field), editor);
    }
    return group;
}

// Only the colour field is bound to the path. The record holds no value for the switch, just a
// colour or none, and the refresh handler below works out the tick from that.
QWidget *StyleTab::switchedColor(const QString &path, const QString &defaultValue, QWidget *parent)
{
    // The switch only shows or hides the picker; a stored colour turns it on.
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *on = new QCheckBox(box);
    on->setObjectName(path + QStringLiteral(".switch"));
    ColorField *color = m_form.binder->color(path, defaultValue, box);
    layout->addWidget(on);
    layout->addWidget(color, 1);
    connect(on, &QCheckBox::toggled, color, &QWidget::setVisible);
    // The box starts unchecked and toggled is emitted only on a change, so the picker has to be
    // hidden once by hand.
    color->setVisible(false);
    // The mutable shownFor lives on between runs and names the graphic of the last one. With no
    // colour stored, going from graphic A to B clears the tick, while another refresh of B leaves
    // a tick the user has just made, so the picker stays open until a colour is chosen.
    m_form.binder->onRefresh([this, on, path, shownFor = QString()]() mutable {
        // The null default tells "no colour stored" from a real colour. With the picker's default
        // passed here instead, the switch would come on for a graphic that has none.
        const bool stored = !m_form.binder->shown(path, QJsonValue()).isNull();
        // Another graphic starts from its own colour; the same one keeps what the user switched.
        if (shownFor != m_graphicId || stored)
            on->setChecked(stored);
        shownFor = m_graphicId;
    });
    return box;
}

PropertyGroup *StyleTab::fillGroup(QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("fillGroup"), msg(QStringLiteral("stylePanel.fillAndBorder")), false,
                                    parent);
    group->addRow(msg(QStringLiteral("stylePanel.backgroundColor")),
                  switchedColor(QStringLiteral("style.backgroundColor"), QStringLiteral("#ffffff"), group));
    group->addRow(msg(QStringLiteral("stylePanel.borderColor")),
                  switchedColor(QStringLiteral("style.borderColor"), QStringLiteral("#000000"), group));
    // The braces hold minimum, maximum, step and decimals, in the order genericGroup fills them:
    // here 0 to 1000 in whole numbers.
    group->addRow(msg(QStringLiteral("stylePanel.borderWidth")),
                  m_form.binder->number(QStringLiteral("style.borderWidth"), 0, {0, 1000, 1, 0}, group));
    group->addRow(msg(QStringLiteral("stylePanel.borderRadius")),
                  m_form.binder->number(QStringLiteral("style.borderRadius"), 0, {0, 1000, 1, 0}, group));
    group->addRow(msg(QStringLiteral("stylePanel.borderStyle")),
                  m_form.binder->choice(QStringLiteral("style.borderStyle"), QStringLiteral("solid"),
                                   {QStringLiteral("solid"), QStringLiteral("dashed"), QStringLiteral("dotted"),
                                    QStringLiteral("double")},
                                   {}, group));
    group->addRow(msg(QStringLiteral("stylePanel.opacity")),
                  m_form.binder->number(QStringLiteral("style.opacity"), 1, {0, 100, 1, 0}, group, 100));
    return group;
}

PropertyGroup *StyleTab::textGroup(QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("textStyleGroup"), msg(QStringLiteral("stylePanel.textStyle")),
                                    false, parent);
    group->addRow(msg(QStringLiteral("stylePanel.fontColor")),
                  m_form.binder->color(QStringLiteral("style.fontColor"), QStringLiteral("#000000"), group));
    group->addRow(msg(QStringLiteral("stylePanel.fontSize")),
                  m_form.binder->number(QStringLiteral("style.fontSize"), 14, {8, 200, 1, 0}, group));
    group->addRow(msg(QStringLiteral("stylePanel.textAlign")),
                  m_form.binder->choice(QStringLiteral("style.textAlign"), QStringLiteral("left"),
                                   {QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")},
                                   translated(
                                       {"stylePanel.alignLeft", "stylePanel.alignCenter", "stylePanel.alignRight"}),
                                   group));
    group->addRow(msg(QStringLiteral("stylePanel.fontFamily")),
                  m_form.binder->text(QStringLiteral("style.fontFamily"), QStringLiteral("Arial"), group));
    group->addRow(msg(QStringLiteral("stylePanel.fontStyle")),
                  m_form.binder->choice(QStringLiteral("style.fontStyle"), QStringLiteral("normal"),
                                   {QStringLiteral("normal"), QStringLiteral("italic")},
                                   translated({"stylePanel.fontNormal", "stylePanel.italic"}), group));
    // The weights are stored as text, some as digits and some as words. Value and label are
    // matched by position: the third value, "500", goes with "stylePanel.medium". A new weight
    // needs its label at the same place in the second list.
    group->addRow(msg(QStringLiteral("stylePanel.fontWeight")),
                  m_form.binder->choice(QStringLiteral("style.fontWeight"), QStringLiteral("normal"),
                                   {QStringLiteral("300"), QStringLiteral("normal"), QStringLiteral("500"),
                                    QStringLiteral("600"), QStringLiteral("bold")},
                                   translated({"stylePanel.light", "stylePanel.normal", "stylePanel.medium",
                                               "stylePanel.semibold", "stylePanel.bold"}),
                                   group));
    // Steps of 0.5 need the one decimal; with none, the box would round the half away. Negative
    // spacing moves the letters closer together.
    group->addRow(msg(QStringLiteral("stylePanel.letterSpacing")),
                  m_form.binder->number(QStringLiteral("style.letterSpacing"), 0, {-10, 20, 0.5, 1}, group));
    group->addRow(msg(QStringLiteral("stylePanel.lineHeight")),
                  m_form.binder->number(QStringLiteral("style.lineHeight"), 1.2, {0.5, 10, 0.1, 1}, group));
    return group;
}

PropertyGroup *StyleTab::shadowGroup(QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("shadowGroup"), msg(QStringLiteral("stylePanel.shadowEffects")),
                                    false, parent);
    auto *enable = new QCheckBox(msg(QStringLiteral("stylePanel.enableShadow")), group);
    enable->setObjectName(QStringLiteral("enableShadow"));
    group->addRow(enable);
    // The rows sit in a group of their own, so one setVisible() shows or hides them together while
    // the switch above stays in view.
    auto *fields = new PropertyGroup(QStringLiteral("shadowFields"), QString(), true, group);
    fields->addRow(msg(QStringLiteral("stylePanel.shadowColor")),
                   m_form.binder->color(QStringLiteral("style.shadowColor"), QStringLiteral("rgba(0,0,0,0.2)"), fields));
    fields->addRow(msg(QStringLiteral("stylePanel.shadowBlur")),
                   m_form.binder->number(QStringLiteral("style.shadowBlur"), 0, {0, 200, 1, 0}, fields));
    fields->addRow(msg(QStringLiteral("stylePanel.shadowOffsetX")),
                   m_form.binder->number(QStringLiteral("style.shadowOffsetX"), 0, {-200, 200, 1, 0}, fields));
    fields->addRow(msg(QStringLiteral("stylePanel.shadowOffsetY")),
                   m_form.binder->number(QStringLiteral("style.shadowOffsetY"), 0, {-200, 200, 1, 0}, fields));
    fields->addRow(msg(QStringLiteral("stylePanel.shadowSpread")),
                   m_form.binder->number(QStringLiteral("style.shadowSpread"), 0, {0, 200, 1, 0}, fields));
    auto *inset = new QCheckBox(msg(QStringLiteral("stylePanel.inset")), fields);
    inset->setObjectName(QStringLiteral("shadowInset"));
    auto *swatch = new ShadowSwatch(fields);
    fields->addRow(inset);
    fields->addRow(swatch);
    group->addRow(fields);
    // The switch shows the fields; it comes on by itself for a style that already casts a shadow.
    connect(enable, &QCheckBox::toggled, fields, &QWidget::setVisible);
    connect(inset, &QCheckBox::toggled, swatch, &ShadowSwatch::setInset);
    m_form.binder->onRefresh([this, enable, fields, swatch] {
        const auto number = [this](const char *key) {
            return m_form.binder->shown(QLatin1String("style.") + QLatin1String(key), 0).toDouble();
        };
        // A blur or either offset counts as a shadow: blur 0 with a horizontal offset of -3 does,
        // a spread of 4 alone does not. The offsets are compared with != because they may be
        // negative.
        const bool casts = number("shadowBlur") > 0 || number("shadowOffsetX") != 0 || number("shadowOffsetY") != 0;
        // This only switches on. When no shadow is stored the box is left as it is, so a user who
        // has just ticked it can reach the fields before entering a number.
        if (casts)
            enable->setChecked(true);
        // Set directly, because toggled is not emitted when the box keeps its state. Without this
        // the fields would be visible beside an unchecked box when the form is first shown.
        fields->setVisible(enable->isChecked());
        // The fallback for the shadow colour repeats the default given to its picker above. Change
        // both together, or the swatch and the field would disagree while no colour is stored.
        swatch->setShadow(
            {m_form.binder->shown(QStringLiteral("style.backgroundColor"), QStringLiteral("#ccc")).toString(),
             m_form.binder->shown(QStringLiteral("style.shadowColor"), QStringLiteral("rgba(0,0,0,0.2)")).toString(),
             number("shadowBlur"), number("shadowOffsetX"), number("shadowOffsetY"), number("shadowSpread")});
    });
    return group;
}

PropertyGroup *StyleTab::animationGroup(QWidget *parent)
{
    auto *group = new PropertyGroup(QStringLiteral("enterAnimationGroup"),
                                    msg(QStringLiteral("stylePanel.enterAnimation")), false, parent);
    group->addRow(m_form.binder->check(QStringLiteral("animation.enabled"), false,
                                       msg(QStringLiteral("stylePanel.enableAnimation")), group));
    QJsonArray types;
    QStringList labels;
    // Names and labels come from the same entry, which keeps the two lists in step for the choice
    // below.
    for (const NamedLabel &type : enterAnimationLabels()) {
        types.append(type.name);
        labels.append(type.label);
    }
    QComboBox *type = m_form.binder->choice(QStringLiteral("animation.type"), QStringLiteral("fade-in"), types,
                                            labels, group);
    // The chosen type is written at once, so the preview plays it and not the one before.
    connect(type, &QComboBox::activated, this, [this] {
        // The activated signal comes from a choice made by the user, not from setting the index in
        // code, so refreshing the box for another graphic starts no preview.
        m_committer.flush();
        emit enterAnimationPreviewRequested(m_graphicId);
    });
    group->addRow(msg(QStringLiteral("stylePanel.animationType")), type);
    // The duration starts at 0.1, so zero cannot be entered, while the delay below may be 0.
    group->addRow(msg(QStringLiteral("stylePanel.animationDuration")),
                  m_form.binder->number(QStringLiteral("animation.duration"), 0.5, {0.1, 10, 0.1, 1}, group));
    group->addRow(msg(QStringLiteral("stylePanel.animationDelay")),
                  m_form.binder->number(QStringLiteral("animation.delay"), 0, {0, 10, 0.1, 1}, group));
    return group;
}

} // namespace velmora
