/*
 * Lays out the rows for grid size, snapping and zoom, each bound to one member of the canvas
 * configuration. The field binder loads and stores the values and TranslatedTexts labels the rows;
 * both are children of the tab and live as long as it does. The two zoom limits also depend on
 * each other, through normalisers that read the opposite limit.
 */
#include "editor/settings/canvas_settings_tab.h"

#include "editor/settings/config_field_binder.h"
#include "editor/settings/translated_texts.h"
#include "stores/config_store.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>

#include <algorithm>

namespace velmora {

CanvasSettingsTab::CanvasSettingsTab(ConfigStore &config, QWidget *parent) : QWidget(parent)
{
    auto *fields = new ConfigFieldBinder(config, this);
    auto *texts = new TranslatedTexts(this);
    auto *form = new QFormLayout(this);

    QSpinBox *grid = fields->spinBox(ConfigSection::Canvas, QStringLiteral("gridSize"), 1, 200, this);
    grid->setObjectName(QStringLiteral("gridSize"));
    grid->setSuffix(QStringLiteral(" px"));
    texts->addRow(form, QStringLiteral("settings.gridSize"), grid);
    texts->addRow(form, QStringLiteral("settings.snapToGrid"),
                  fields->checkBox(ConfigSection::Canvas, QStringLiteral("snapToGrid"), this));

    // Zoom limits in percent. The lower one stays below the upper one, so
    // the canvas always has a zoom to clamp to.
    const auto stored = [&config](const char *member) { return config.canvas().value(QLatin1String(member)).toInt(); };
    // With 400 stored as scaleMax, entering 500 for scaleMin stores 399; with 100 stored as
    // scaleMin, entering 50 for scaleMax stores 101. The normalisers read the configuration on
    // each call through a reference, so it must outlive the tab.
    const struct
    {
        const char *member;
        const char *label;
        int min;
        int max;
        ConfigFieldBinder::Normaliser normalise;
    } zoomRows[] = {
        {"scaleMin", "settings.minZoom", 1, 1000, [stored](int v) { return std::min(v, stored("scaleMax") - 1); }},
        {"scaleMax", "settings.maxZoom", 2, 5000, [stored](int v) { return std::max(v, stored("scaleMin") + 1); }},
        {"zoomStep", "settings.zoomStep", 1, 100, {}},
    };
    for (const auto &row : zoomRows) {
        QSpinBox *spin = fields->spinBox(ConfigSection::Canvas, QString::fromLatin1(row.member), row.min, row.max, this,
                                         row.normalise);
        spin->setObjectName(QString::fromLatin1(row.member));
        spin->setSuffix(QStringLiteral(" %"));
        texts->addRow(form, QString::fromLatin1(row.label), spin);
    }
}

} // namespace velmora
