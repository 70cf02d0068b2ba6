/*
 * Carries out the commands of the page tabs: switching, closing, renaming, copying, moving,
 * deleting and adding pages, and page templates. Commands take page ids rather than pointers,
 * because some of their work runs in callbacks, when a page may be gone. Closing commands and the
 * deletion of a changed page go through confirmThen, which asks about unsaved pages and runs the
 * command now, after a save, or not at all. Commands that need a page's content call ensureLoaded
 * first and do their work in its callback. Failures are shown through the dialog service.
 */
#include "editor/workspace/page_tab_actions.h"

#include "core/base/clock.h"
#include "document/project_document.h"
#include "document/templates/page_template_store.h"
#include "document/templates/page_templates.h"
#include "core/page/base_page.h"
#include "editor/workspace/dialog_service.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"
#include "core/i18n/message_catalog.h"

#include <QDebug>
#include <QPointer>

namespace velmora {

namespace {

QString text(const char *key)
{
    return msg(QString::fromLatin1(key));
}

} // namespace

const QStringList &PageTabActions::iconChoices()
{
    static const QStringList icons = {QStringLiteral("📄"),    QStringLiteral("🏠"),      QStringLiteral("📊"),
                                      QStringLiteral("📈"),    QStringLiteral("⚙️"), QStringLiteral("🔧"),
                                      QStringLiteral("🏭"),    QStringLiteral("💡"),      QStringLiteral("🔥"),
                                      QStringLiteral("⚡"),    QStringLiteral("🌡"),   QStringLiteral("💧"),
                                      QStringLiteral("🎛"), QStringLiteral("🚦"),      QStringLiteral("📡"),
                                      QStringLiteral("🛢"), QStringLiteral("🛠"),   QStringLiteral("🎨"),
                                      QStringLiteral("📋"),    QStringLiteral("🌐"),      QStringLiteral("📱"),
                                      QStringLiteral("💻"),    QStringLiteral("🖥"),   QStringLiteral("🎯")};
    return icons;
}

QString PageTabActions::iconOf(const BasePage &page)
{
    const QString icon = page.property(QStringLiteral("icon")).toString();
    // Pages without an icon show the first choice, so the list's first entry is also the default.
    return icon.isEmpty() ? iconChoices().first() : icon;
}

PageTabActions::PageTabActions(PageStore &store, ProjectDocument &document, GraphicStore &graphics,
                               DialogService &dialogs, PageTabTemplates templates, QObject *parent) :
    QObject(parent),
    m_store(store),
    m_document(document),
    m_graphics(graphics),
    m_dialogs(dialogs),
    m_templates(templates)
{
}

// Runs proceed at once when nothing is dirty or the user declines to save, after a successful save
// when they choose to save, and never on cancel or a failed save. The title comes as a key, the
// message already translated.
void PageTabActions::confirmThen(const QStringList &dirty, const QString &titleKey, const QString &message,
                                 std::function<void()> proceed)
{
    if (dirty.isEmpty()) {
        proceed();
        return;
    }
    const SaveChoice choice = m_dialogs.showConfirmSave(msg(titleKey), message);
    if (choice == SaveChoice::Cancel)
        return;
    if (choice == SaveChoice::Save) {
        // The pages the question was about are saved; the command waits for the server.
        QPointer<PageTabActions> self(this);
        m_document.save(dirty, [self, proceed = std::move(proceed)](const Status &status) {
            // The save can finish after this object is gone. The commands passed in hold a plain
            // this pointer, so they too must not run then.
            if (!self)
                return;
            if (status.ok())
                proceed();
            else
                self->m_dialogs.showError(msg(QStringLiteral("editor.saveFailedRetry")) + QStringLiteral(": ")
                                          + status.error());
        });
        return;
    }
    proceed();
}

bool PageTabActions::switchTo(const QString &pageId)
{
    BasePage *current = m_store.currentPage();
    // An unknown id or the page already shown needs no switch and counts as success; false is
    // returned only when the user cancels.
    if (!m_store.page(pageId) || pageId == m_store.currentPageId())
        return true;
    if (current && current->isDirty()) {
        const SaveChoice choice = m_dialogs.showConfirmSave(text("pageTabs.dirtySwitchTitle"),
                                                            text("pageTabs.dirtySwitchWarning").arg(current->name()));
        if (choice == SaveChoice::Cancel)
            return false;
        // Saving runs in the background; the switch does not wait for it.
        if (choice == SaveChoice::Save)
            m_document.save({current->id()});
    }
    m_store.setCurrentPage(pageId);
    return true;
}

bool PageTabActions::refuseLastPage(bool onlyOneTabCounts)
{
    // With three pages and one open tab, closing is refused (1 <= 1) but deleting is not, since it
    // counts only the project's pages.
    const bool last = m_store.pages().size() <= 1 || (onlyOneTabCounts && m_store.openPages().size() <= 1);
    if (last)
        m_dialogs.showAlert(text("pageTabs.infoTitle"), text("pageTabs.minPageKeep"));
    return last;
}

void PageTabActions::closeTab(const QString &pageId)
{
    BasePage *page = m_store.page(pageId);
    if (!page || refuseLastPage(true))
        return;
    const QStringList dirty = page->isDirty() ? QStringList{pageId} : QStringList{};
    // The close runs by id, since with a save in between it happens after this method has
    // returned.
    confirmThen(dirty, QStringLiteral("pageTabs.closeConfirmTitle"),
                text("pageTabs.dirtyCloseWarning").arg(page->name()), [this, pageId] { m_store.closePage(pageId); });
}

void PageTabActions::rename(const QString &pageId)
{
    BasePage *page = m_store.page(pageId);
    if (!page)
        return;
    const std::optional<QString> name = m_dialogs.showPrompt(text("pageTabs.renameTitle"),
                                                             text("pageTabs.renamePrompt"), page->name(),
                                                             text("pageTabs.renamePlaceholder"));
    // Names are compared trimmed, so "Home " for a page called Home is no change, and neither a
    // blank name nor a cancelled prompt renames anything.
    if (!name || name->trimmed().isEmpty() || name->trimmed() == page->name())
        return;
    m_document.renamePage(pageId, name->trimmed(), [this](const Status &status) {
        if (!status.ok())
            m_dialogs.showError(text("editor.page.renameFailed") + QStringLiteral(": ") + status.error());
    });
}

QString PageTabActions::uniqueName(const QString &base, const QString &folder, const QString &exceptId) const
{
    // A name is taken only by another page in the same folder; exceptId leaves out the page being
    // named, which would otherwise clash with itself.
    const auto taken = [&](const QString &name) {
        for (const auto &page : m_store.pages())
            if (page->id() != exceptId && page->name() == name && m_document.folderOf(page->id()) == folder)
                return true;
        return false;
    };
    QString name = base;
    // Numbers are put after the base, not after the last try: with Plan Copy and Plan Copy 2
    // taken, the result is Plan Copy 3.
    for (int n = 2; taken(name); ++n)
        name = base + u' ' + QString::number(n);
    return name;
}

void PageTabActions::duplicate(const QString &pageId)
{
    // A page not read yet would be copied empty; read it first.
    m_document.ensureLoaded(pageId, [this, pageId](const Status &status) {
        if (!status.ok()) {
            m_dialogs.showError(status.error());
            return;
        }
        BasePage *source = m_store.page(pageId);
        if (!source) // deleted meanwhile
            return;
        BasePage *copy = m_store.copyPage(pageId);
        if (!copy)
            return;
        // The copy is in the store already, so its own id is excluded. The empty folder limits the
        // check to pages whose folder is empty too.
        m_store.renamePage(copy->id(), uniqueName(source->name() + QStringLiteral(" Copy"), QString(), copy->id()));
        // A new page is written at the next save.
        copy->markDirty();
    });
}

void PageTabActions::copyGraphicsTo(const QString &pageId)
{
    BasePage *target = m_store.page(pageId);
    if (!target)
        return;
    // Taken now, because the current page may change while the target is being loaded.
    const QString sourceId = m_store.currentPageId();
    if (pageId == sourceId) {
        m_dialogs.showAlert(text("pageTabs.infoTitle"), text("pageTabs.cannotCopyToSelf"));
        return;
    }
    if (!m_dialogs.showConfirm(text("messageBox.confirm"), text("pageTabs.confirmCopyGraphics").arg(target->name())))
        return;
    m_document.ensureLoaded(pageId, [this, sourceId, pageId](const Status &status) {
        // The target must be read before graphics are added to it. A page that loads without error
        // may still be read-only, and the status then has no error text, so a general one is
        // shown.
        if (!status.ok() || m_document.isReadOnly(pageId)) {
            m_dialogs.showError(status.ok() ? text("editor.document.readFailed") : status.error());
            return;
        }
        m_graphics.copyPageGraphics(sourceId, pageId);
    });
}

void PageTabActions::move(const QString &pageId, const QString &where)
{
    m_store.movePage(pageId, where);
}

void PageTabActions::chooseIcon(const QString &pageId)
{
    BasePage *page = m_store.page(pageId);
    if (!page)
        return;
    const std::optional<QString> icon = m_dialogs.showIconPicker(text("pageTabs.iconPicker.title"), iconChoices(),
                                                                 text("pageTabs.iconPicker.clear"));
    // No value means the picker gave no choice; the icon then stays as it is.
    if (icon)
        m_store.setPageIcon(pageId, *icon);
}

QStringList PageTabActions::dirtyOthers(const QString &pageId) const
{
    QStringList dirty;
    for (const auto &page : m_store.pages())
        if (page->id() != pageId && page->isDirty())
            dirty << page->id();
    return dirty;
}

QStringList PageTabActions::dirtyRightOf(const QString &pageId) const
{
    QStringList dirty;
    const int index = m_store.indexOfPage(pageId);
    const auto &pages = m_store.pages();
    // With index 1 of four pages it checks 2 and 3. For an unknown id index is -1 and i would
    // start at 0, so the index test stops the loop from taking in every page.
    for (size_t i = size_t(index + 1); index >= 0 && i < pages.size(); ++i)
        if (pages[i]->isDirty())
            dirty << pages[i]->id();
    return dirty;
}

void PageTabActions::closeOthers(const QString &pageId)
{
    const QStringList dirty = dirtyOthers(pageId);
    confirmThen(dirty, QStringLiteral("pageTabs.closeConfirmTitle"),
                text("pageTabs.dirtyCloseOtherWarning").arg(dirty.size()),
                [this, pageId] { m_store.closeOtherPages(pageId); });
}

void PageTabActions::closeRight(const QString &pageId)
{
    const QStringList dirty = dirtyRightOf(pageId);
    confirmThen(dirty, QStringLiteral("pageTabs.closeConfirmTitle"),
                text("pageTabs.dirtyCloseRightWarning").arg(dirty.size()),
                [this, pageId] { m_store.closeRightPages(pageId); });
}

void PageTabActions::remove(const QString &pageId)
{
    BasePage *page = m_store.page(pageId);
    if (!page || refuseLastPage(false))
        return;
    // Shared by both ways of asking below. The page is deleted by id, and a failure is logged as
    // well as shown.
    const auto deletePage = [this, pageId] {
        m_document.deletePage(pageId, [this](const Status &status) {
            if (status.ok())
                return;
            qWarning().noquote() << "[PageTabs] 删除页面文件失败:" << status.error();
            m_dialogs.showError(status.error());
        });
    };
    if (page->isDirty()) {
        // Deleting drops the unsaved changes anyway; "save" keeps the page's last state on record first.
        confirmThen({pageId}, QStringLiteral("pageTabs.deleteConfirmTitle"),
                    text("pageTabs.dirtyDeleteWarning").arg(page->name()), deletePage);
        return;
    }
    // A page without changes still gets a plain question, as confirmThen would delete it without
    // asking if given no dirty pages.
    if (m_dialogs.showConfirm(text("pageTabs.deleteConfirmTitle"),
                              text("pageTabs.normalDeleteWarning").arg(page->name())))
        deletePage();
}

void PageTabActions::addBlankPage()
{
    m_document.addPage(text("editor.page.defaultName"));
    // Relies on the new page being last in the store's list.
    if (!m_store.pages().empty())
        m_store.setCurrentPage(m_store.pages().back()->id());
}

void PageTabActions::addPageFromTemplate()
{
    // Templates are optional: without a store or a clock the command adds a blank page instead.
    if (!m_templates.store || !m_templates.clock) {
        addBlankPage();
        return;
    }
    const std::optional<PageTemplateChoice> choice = m_dialogs.choosePageTemplate(*m_templates.store);
    // A cancelled dialog and a template that cannot be found both leave chosen empty. When it is
    // set, choice is set too, so choice can be read below.
    const std::optional<QJsonObject> chosen = choice ? m_templates.store->findTemplate(choice->templateId)
                                                     : std::nullopt;
    if (!chosen)
        return;
    const auto made = page_templates::createPage(m_document, m_store, *chosen, choice->reference,
                                                 text("template.pageDefaultName"), m_templates.clock->nowMs());
    // Failure and partial success are told apart: made can hold a result whose own ok() is false,
    // and its warnings are then listed one per line.
    if (!made)
        m_dialogs.showError(made.error());
    else if (!made.value().ok())
        m_dialogs.showError(text("template.someGraphicsLeftOut") + QLatin1Char('\n')
                            + made.value().warnings.join(QLatin1Char('\n')));
}

void PageTabActions::saveAsTemplate(const QString &pageId)
{
    const BasePage *named = m_store.page(pageId);
    if (!named || !m_templates.store)
        return;
    const std::optional<QString> name =
        m_dialogs.showPrompt(text("template.saveTitle"), text("template.saveName"), named->name());
    if (!name)
        return;
    // A page not read yet would make an empty template; read it first.
    m_document.ensureLoaded(pageId, [this, pageId, name = *name](const Status &status) {
        if (!status.ok()) {
            m_dialogs.showError(status.error());
            return;
        }
        if (const BasePage *page = m_store.page(pageId)) // deleted meanwhile: nothing to keep
            storeTemplateOf(*page, name);
    });
}

// The caller must have checked the template store and loaded the page; neither is checked here.
void PageTabActions::storeTemplateOf(const BasePage &page, const QString &name)
{
    QJsonObject info = page_templates::templateContentOf(page);
    // Set after the page's content is taken, so these values win over any of the same key.
    info.insert(QStringLiteral("name"), name);
    info.insert(QStringLiteral("category"), QStringLiteral("custom"));
    info.insert(QStringLiteral("icon"), iconOf(page));
    const auto saved = m_templates.store->saveAsTemplate(info);
    if (!saved) {
        m_dialogs.showError(saved.error());
        return;
    }
    m_dialogs.showAlert(text("template.saveTitle"),
                        MessageCatalog::instance().translate(QStringLiteral("template.saved"),
                                                             {{QStringLiteral("name"), saved.value().value(u"name").toString()}}));
}

void PageTabActions::reorder(const QString &draggedId, const QString &targetId)
{
    if (draggedId == targetId)
        return;
    const int from = m_store.indexOfPage(draggedId);
    const int to = m_store.indexOfPage(targetId);
    // Either page may be unknown, which gives a negative index; nothing moves then.
    if (from >= 0 && to >= 0)
        m_store.reorderPages(from, to);
}

} // namespace velmora
