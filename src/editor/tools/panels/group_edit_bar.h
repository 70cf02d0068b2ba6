#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace velmora {

class PageEditState;

// Shown while a group is being edited: its name and a way out.
class GroupEditBar : public QWidget
{
    Q_OBJECT
public:
    explicit GroupEditBar(QWidget *parent = nullptr);
    // Follows the page's group-edit mode from now on; null hides the bar.
    void setPage(PageEditState *edit);
    void refresh();
    QString text() const;

private:
    QPointer<PageEditState> m_edit;
    QMetaObject::Connection m_modeChanged;
    QLabel *m_label;
};

} // namespace velmora
