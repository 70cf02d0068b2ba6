#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class BasePage;

// Shown while a group is being edited: its name and a way out.
class GroupEditBar : public QWidget
{
    Q_OBJECT
public:
    explicit GroupEditBar(QWidget *parent = nullptr);
    void setPage(BasePage *page);
    // Call on the page's group-edit-mode changes.
    void refresh();
    QString text() const;

private:
    BasePage *m_page = nullptr;
    QLabel *m_label;
};

} // namespace velmora
