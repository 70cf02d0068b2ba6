#pragma once

#include "core/graphics/base_graphic.h"

#include <QPointer>
#include <QWidget>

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

    // Built again for another graphic, refreshed for the same one (values staged stay as typed).
    void showGraphic(const GraphicPtr &graphic);
    QString shownGraphicId() const { return m_graphicId; }

    // The types whose text the text-style group edits.
    static bool isTextRelevant(const QString &type);
    // `rotation` turned by `delta` degrees, modulo 360 keeping its sign.
    static double turned(double rotation, double delta);

private:
    void build(const BaseGraphic &graphic);
    PropertyGroup *graphicGroup(const BaseGraphic &graphic, QWidget *parent);
    PropertyGroup *genericGroup(const BaseGraphic &graphic, QWidget *parent);
    PropertyGroup *fillGroup(QWidget *parent);
    QWidget *switchedColor(const QString &path, const QString &defaultValue, QWidget *parent);
    PropertyGroup *textGroup(QWidget *parent);
    PropertyGroup *shadowGroup(QWidget *parent);
    PropertyGroup *customGroup(QWidget *parent);
    void showCustomProperties(QVBoxLayout *list);
    void editSize(const QString &changed, double value);
    void turn(double delta);
    void resetScale();

    PropertyCommitter &m_committer;
    const ConfigTemplateManager &m_templates;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_content;
    RecordFieldBinder *m_binder = nullptr; // child of m_content
    QString m_graphicId;
    QString m_type;             // the groups are built for it
    QStringList m_schemaFields; // the type's own fields, edited in the generic group
    bool m_aspectLocked = false;
    double m_aspectRatio = 1;
    QPointer<QToolButton> m_aspect;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QDoubleSpinBox *m_rotation = nullptr;
    QDoubleSpinBox *m_scale = nullptr;
};

} // namespace velmora
