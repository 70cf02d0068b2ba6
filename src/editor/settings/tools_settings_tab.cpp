/*
 * Builds a form with five fields for the Tools section of the configuration: two colours, line
 * width, font size and font family. Values are not read or written here: ConfigFieldBinder creates
 * each field from its section and key, and TranslatedTexts adds it to the form under a label that
 * follows the interface language.
 */
#include "editor/settings/tools_settings_tab.h"

#include "editor/properties/color_field.h"
#include "editor/settings/config_field_binder.h"
#include "editor/settings/translated_texts.h"

#include <QFontComboBox>
#include <QFormLayout>
#include <QSpinBox>

namespace velmora {

ToolsSettingsTab::ToolsSettingsTab(ConfigStore &config, QWidget *parent) : QWidget(parent)
{
    auto *fields = new ConfigFieldBinder(config, this);
    auto *texts = new TranslatedTexts(this);
    auto *form = new QFormLayout(this);

    ColorField *fill = fields->colorField(ConfigSection::Tools, QStringLiteral("fillColor"), this);
    fill->setObjectName(QStringLiteral("fillColor"));
    texts->addRow(form, QStringLiteral("settings.fillColor"), fill);
    ColorField *stroke = fields->colorField(ConfigSection::Tools, QStringLiteral("strokeColor"), this);
    stroke->setObjectName(QStringLiteral("strokeColor"));
    texts->addRow(form, QStringLiteral("settings.strokeColor"), stroke);

    // The bounds are 0 and 100 here but 6 and 200 for the font size, so a line width may be zero
    // while a font size may not.
    QSpinBox *lineWidth = fields->spinBox(ConfigSection::Tools, QStringLiteral("lineWidth"), 0, 100, this);
    lineWidth->setObjectName(QStringLiteral("lineWidth"));
    // The suffix is display only: the box shows "12 px" while its value stays 12.
    lineWidth->setSuffix(QStringLiteral(" px"));
    texts->addRow(form, QStringLiteral("settings.lineWidth"), lineWidth);
    QSpinBox *fontSize = fields->spinBox(ConfigSection::Tools, QStringLiteral("fontSize"), 6, 200, this);
    fontSize->setObjectName(QStringLiteral("fontSize"));
    fontSize->setSuffix(QStringLiteral(" px"));
    texts->addRow(form, QStringLiteral("settings.fontSize"), fontSize);

    QFontComboBox *family = fields->fontBox(ConfigSection::Tools, QStringLiteral("fontFamily"), this);
    family->setObjectName(QStringLiteral("fontFamily"));
    texts->addRow(form, QStringLiteral("settings.fontFamily"), family);
}

} // namespace velmora
