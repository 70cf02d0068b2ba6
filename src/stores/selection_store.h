#pragma once

#include "stores/page_edit_state.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <unordered_map>

namespace velmora {

class BasePage;
class PageStore;

// The editor state of every page of one window: one PageEditState per page of
// its PageStore, made when the page joins and dropped when it goes. Selection
// and group-edit changes reach scripts through the pages' event bridge.
class SelectionStore : public QObject
{
    Q_OBJECT
public:
    explicit SelectionStore(PageStore &pages, QObject *parent = nullptr);
    ~SelectionStore() override;

    // Null for a page this window does not hold.
    PageEditState *of(const BasePage *page) const;
    PageEditState *current() const;
    QStringList selectedGraphicIds() const;

private:
    void follow(BasePage &page);

    PageStore &m_pages;
    std::unordered_map<const BasePage *, std::unique_ptr<PageEditState>> m_states;
};

} // namespace velmora
