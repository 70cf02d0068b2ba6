#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace velmora {

class BasePage;
class EventBus;
class PageStore;
struct PageChange;

namespace data {
class BindingEngine;
}

// Runs the graphic-to-graphic bindings of the page shown in a window: one
// engine for the current page, graphics attached as they join or change and
// detached when they leave. Results are live values only.
class PageBindingFollower : public QObject
{
    Q_OBJECT
public:
    PageBindingFollower(PageStore &pages, EventBus &bus, std::function<void()> repaint, QObject *parent = nullptr);
    ~PageBindingFollower() override;

private:
    void follow(BasePage *page);
    void onChange(const PageChange &change);

    PageStore &m_pages;
    EventBus &m_bus;
    std::function<void()> m_repaint;
    QPointer<BasePage> m_page;
    std::unique_ptr<data::BindingEngine> m_engine;
};

} // namespace velmora
