/*
 * Runs the page's file commands from start to end, asking through DialogService and leaving the
 * page work to services made afresh for each call. A command stops quietly when the user cancels
 * and shows an error dialog when a step fails. Successful exports and imports are reported through
 * the showStatus hook, if one is set.
 */
#include "editor/workspace/document_commands.h"

#include "document/page_export_service.h"
#include "document/preview_storage.h"
#include "editor/workspace/dialog_service.h"
#include "stores/page_store.h"
#include "core/i18n/message_catalog.h"

#include <QFile>

namespace velmora {

DocumentCommands::DocumentCommands(PageStore &store, EventBus &bus, DialogService &dialogs, Hooks hooks,
                                   QObject *parent) :
    QObject(parent),
    m_store(store),
    m_bus(bus),
    m_dialogs(dialogs),
    m_hooks(std::move(hooks))
{
}

void DocumentCommands::previewInNewWindow()
{
    // Guards the dereference of the local store below as well as the call to openWindow.
    if (!canPreviewInNewWindow())
        return;
    PreviewStorage storage(*m_hooks.local);
    const Status opened = openPreviewInNewWindow(storage, m_store, m_hooks.openWindow, m_hooks.projectId);
    // This error is a message key and is looked up here; export and import show their error text
    // as it comes.
    if (!opened.ok())
        m_dialogs.showError(msg(opened.error()));
}

void DocumentCommands::exportPage()
{
    PageExportService exporter(m_store);
    // Built before a path is asked for, so a page that cannot be exported never opens the file
    // dialog.
    const Result<QJsonObject> page = exporter.exportPage();
    if (!page.ok()) {
        m_dialogs.showError(page.error());
        return;
    }
    const std::optional<QString> path = m_dialogs.chooseSaveFile(msg(QStringLiteral("editorTools.export")),
                                                                 exporter.pageFileName());
    if (!path)
        return;
    const Status written = PageExportService::downloadJSON(page.value(), *path);
    if (!written.ok()) {
        m_dialogs.showError(written.error());
        return;
    }
    if (m_hooks.showStatus)
        m_hooks.showStatus(msg(QStringLiteral("graphic.exportSuccess")));
}

void DocumentCommands::importPage()
{
    if (!m_store.currentPage())
        return;
    const std::optional<QString> path = m_dialogs.chooseOpenFile(msg(QStringLiteral("menu.import")));
    if (!path)
        return;
    QFile file(*path);
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory. A file of exactly the limit passes.
    if (file.size() > PageExportService::MAX_IMPORT_BYTES || !file.open(QIODevice::ReadOnly)) {
        m_dialogs.showError(msg(QStringLiteral("editor.importUnreadable")));
        return;
    }
    // The file replaces what the page holds; the user says so first.
    if (!m_dialogs.showConfirm(msg(QStringLiteral("messageBox.confirm")), msg(QStringLiteral("editor.importReplaces"))))
        return;
    PageExportService importer(m_store);
    const Status imported = importer.importPage(file.readAll());
    if (!imported.ok())
        m_dialogs.showError(imported.error());
    else if (m_hooks.showStatus)
        m_hooks.showStatus(msg(QStringLiteral("editor.importSuccess")));
}

} // namespace velmora
