#pragma once

#include "editor/tools/panels/history_rows.h"

#include <QWidget>

class QListWidget;
class QToolButton;
class QLabel;

namespace velmora {

class BasePage;

// The page's undo history as a list: click a line to jump there; undo one,
// undo all and clear in the header.
class HistoryPanel : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryPanel(Translate translate = {}, QWidget *parent = nullptr);
    ~HistoryPanel() override;

    // Follows this page's history from now on; null shows nothing.
    void setPage(BasePage *page);
    void refresh();

signals:
    void closeRequested();

private:
    BasePage *m_page = nullptr;
    QMetaObject::Connection m_historyChanged;
    Translate m_translate;
    QToolButton *m_undoOne;
    QToolButton *m_undoAll;
    QToolButton *m_clear;
    QListWidget *m_list;
    QLabel *m_empty;
};

} // namespace velmora
