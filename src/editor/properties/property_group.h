#pragma once

#include <QWidget>

class QFormLayout;
class QToolButton;

namespace velmora {

// A titled group of the property panel; clicking the title folds it.
class PropertyGroup : public QWidget
{
    Q_OBJECT
public:
    PropertyGroup(const QString &name, const QString &title, bool expanded, QWidget *parent = nullptr);

    void addRow(const QString &label, QWidget *field);
    void addRow(QWidget *field);
    QWidget *body() const { return m_body; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QToolButton *m_title;
    QWidget *m_body;
    QFormLayout *m_form;
};

} // namespace velmora
