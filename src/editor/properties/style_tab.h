#pragma once

#include "core/graphics/base_graphic.h"

#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmora {

class ConfigTemplateManager;
class PropertyCommitter;
class PropertyGroup;
class RecordFieldBinder;

// The style tab: the selected graphic's identity, geometry, its type's own configuration, fill and
// border, text style (text types only), shadow and custom properties. Field edits are staged in the
// committer, which writes them as one page operation.
class StyleTab : public QWidget
{
    Q_OBJECT
public:
    StyleTab(PropertyCommitter &committer, const ConfigTemplateManager &templates, QWidget *parent = nullptr);
    ~StyleTab() override;

    // Refreshed for the same graphic (values staged stay as typed); for another type the groups
    // built for it last time come back, so going from graphic to graphic builds nothing.
    void showGraphic(const GraphicPtr &graphic);
    // Drops every built form (the language changed); the next graphic shown builds its own.
    void forgetForms();

    static constexpr int KEPT_FORMS = 8;
    QString shownGraphicId() const { return m_graphicId; }

    // The types whose text the text-style group edits.
    static bool isTextRelevant(const QString &type);
    // `rotation` turned by `delta` degrees, modulo 360 keeping its sign.
    static double turned(double rotation, double delta);
    // What the fields show of a graphic: its configuration with its animation description.
    static QJsonObject shownRecord(const BaseGraphic &graphic);

signals:
    // An enter animation type was chosen: play it once on the canvas.
    void enterAnimationPreviewRequested(const QString &graphicId);

private:
    // The groups built for one graphic type, with the fields the tab drives itself.
    struct Form
    {
        QPointer<QWidget> content;
        RecordFieldBinder *binder = nullptr; // child of content
        QStringList schemaFields;           // the type's own fields, edited in the generic group
        QPointer<QToolButton> aspect;
        QDoubleSpinBox *width = nullptr;
        QDoubleSpinBox *height = nullptr;
        QDoubleSpinBox *rotation = nullptr;
        QDoubleSpinBox *scale = nullptr;
    };

    void showFormFor(const BaseGraphic &graphic);
    // Takes the shown form out of the scroll area and keeps it for its type.
    void parkForm();
    void build(const BaseGraphic &graphic);
    PropertyGroup *graphicGroup(const BaseGraphic &graphic, QWidget *parent);
    PropertyGroup *genericGroup(const BaseGraphic &graphic, QWidget *parent);
    PropertyGroup *fillGroup(QWidget *parent);
    QWidget *switchedColor(const QString &path, const QString &defaultValue, QWidget *parent);
    PropertyGroup *textGroup(QWidget *parent);
    PropertyGroup *shadowGroup(QWidget *parent);
    PropertyGroup *animationGroup(QWidget *parent);
    PropertyGroup *customGroup(QWidget *parent);
    void showCustomProperties(QVBoxLayout *list);
    void editSize(const QString &changed, double value);
    void turn(double delta);
    void resetScale();

    PropertyCommitter &m_committer;
    const ConfigTemplateManager &m_templates;
    QScrollArea *m_scroll;
    Form m_form;                               // shown
    std::vector<std::pair<QString, Form>> m_parked; // by type, most recently shown last
    QString m_graphicId;
    QString m_type; // m_form is built for it
    bool m_aspectLocked = false;
    double m_aspectRatio = 1;
};

} // namespace velmora
