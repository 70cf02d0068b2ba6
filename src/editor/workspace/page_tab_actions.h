#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace velmora {

class BasePage;
class Clock;
class DialogService;
class GraphicStore;
class PageStore;
class PageTemplateStore;
class ProjectDocument;

// The page templates the tabs offer; without a store "+" adds a blank page
// and "save as template" is off.
struct PageTabTemplates
{
    PageTemplateStore *store = nullptr;
    Clock *clock = nullptr;
};

// What the page tabs do: switch, close, and the context menu's commands.
// Every question goes through the dialog service; "save" in a question saves
// the pages the command is about (not just the current page).
class PageTabActions : public QObject
{
    Q_OBJECT
public:
    // The icons a page can carry on its tab; a page without one shows the first.
    static const QStringList &iconChoices();
    static QString iconOf(const BasePage &page);

    PageTabActions(PageStore &store, ProjectDocument &document, GraphicStore &graphics, DialogService &dialogs,
                   PageTabTemplates templates = {}, QObject *parent = nullptr);

    // A click on a tab: asks about the current page when it is dirty. False when the user stayed.
    bool switchTo(const QString &pageId);
    void closeTab(const QString &pageId);
    void rename(const QString &pageId);
    void duplicate(const QString &pageId);
    // Copies every graphic of the current page onto `pageId`.
    void copyGraphicsTo(const QString &pageId);
    // "first", "prev", "next" or "last".
    void move(const QString &pageId, const QString &where);
    void chooseIcon(const QString &pageId);
    void closeOthers(const QString &pageId);
    void closeRight(const QString &pageId);
    void remove(const QString &pageId);
    // A blank page with a name not yet taken; it becomes current.
    void addBlankPage();
    // "+": a page made from the template chosen in the gallery.
    void addPageFromTemplate();
    bool canSaveAsTemplate() const { return m_templates.store != nullptr; }
    void saveAsTemplate(const QString &pageId);
    // Drop of one tab on another: the dragged page takes the target's place.
    void reorder(const QString &draggedId, const QString &targetId);

    // The dirty pages (open or not) other than `pageId`, or after it in the page list.
    QStringList dirtyOthers(const QString &pageId) const;
    QStringList dirtyRightOf(const QString &pageId) const;

private:
    // Asks the three-way question about `dirty`; runs `proceed` unless cancelled,
    // after saving `dirty` when the user chose save.
    void confirmThen(const QStringList &dirty, const QString &titleKey, const QString &message,
                     std::function<void()> proceed);
    bool refuseLastPage(bool onlyOneTabCounts);
    void storeTemplateOf(const BasePage &page, const QString &name);
    QString uniqueName(const QString &base, const QString &folder, const QString &exceptId = {}) const;

    PageStore &m_store;
    ProjectDocument &m_document;
    GraphicStore &m_graphics;
    DialogService &m_dialogs;
    PageTabTemplates m_templates;
};

} // namespace velmora
