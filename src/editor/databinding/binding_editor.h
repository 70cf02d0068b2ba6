#pragma once

#include "core/graphics/binding_record.h"
#include "editor/properties/property_tab_content.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class PageEditState;
class ValueMapEditor;
struct PanelSchema;

namespace realtime {
class VariableSelectorModel;
}

// The property panel's data tab: what the selected graphic is bound to (data
// source, tag from the variable selector, property path, mode, expression,
// format) and its value map. Every change is one undoable page edit.
class BindingEditor : public QWidget, public PropertyTabContent
{
    Q_OBJECT
public:
    struct Sources
    {
        // The page's data sources as (id, type, name); empty: only the current one is shown.
        std::function<QList<std::tuple<QString, QString, QString>>()> dataSources;
        // The type's panel schema (for the bindable paths); may answer nullptr.
        std::function<const PanelSchema *(const QString &type)> schemaOf;
        QPointer<realtime::VariableSelectorModel> variables;
        QString projectId; // whose devices the variables list; empty: none
    };

    explicit BindingEditor(Sources sources, QWidget *parent = nullptr);

    void showSelection(PageEditState *state) override;
    QString graphicId() const { return m_graphicId; }

protected:
    // The variable list is open (its tags subscribed, their values live) only while the tab shows.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void load();
    void writeRecord();
    void writeValueMap(const QJsonArray &map);
    void fillVariables();

    Sources m_sources;
    QPointer<PageEditState> m_state;
    QString m_graphicId;
    bool m_loading = false;
    QLabel *m_empty;
    QWidget *m_form;
    QComboBox *m_source;
    QComboBox *m_tag;
    QComboBox *m_path;
    QComboBox *m_mode;
    QLineEdit *m_expression;
    QComboBox *m_format;
    ValueMapEditor *m_valueMap;
};

} // namespace velmora
