#pragma once

#include "core/base/result.h"

#include <QObject>

#include <functional>

namespace velmora {

class DialogService;
class EventBus;
class LocalStore;
class PageStore;

// The editor's file commands on the current page: export to a page file,
// import a page file, and preview in a separate window through the hand-off.
class DocumentCommands : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        LocalStore *local = nullptr;                           // the preview hand-off lives here
        std::function<Status(const QString &path)> openWindow; // opens a route in a new window
        std::function<void(const QString &text)> showStatus;   // the short notice ("toast")
        QString projectId;                                     // the server project; empty for the local one
    };

    DocumentCommands(PageStore &store, EventBus &bus, DialogService &dialogs, Hooks hooks, QObject *parent = nullptr);

    bool canPreviewInNewWindow() const { return m_hooks.local && m_hooks.openWindow; }
    void previewInNewWindow();
    void exportPage();
    void importPage();

private:
    PageStore &m_store;
    EventBus &m_bus;
    DialogService &m_dialogs;
    Hooks m_hooks;
};

} // namespace velmora
