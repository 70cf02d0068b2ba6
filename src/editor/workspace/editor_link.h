#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

class BasePage;
class EditorSession;
class PageStore;

// A place in a project for support and scripting: /editor/<projectId>?page=<page name>&select=<graphic
// id or name>.
struct EditorLink
{
    QString page;
    QString select;

    bool isEmpty() const { return page.isEmpty() && select.isEmpty(); }
};

// The page named `name` (else the page with that id); null when none.
BasePage *findPageByName(const PageStore &pages, const QString &name);
// The id of the graphic with id `text`, else of the first one named `text`; empty when none.
QString findGraphicByIdOrName(const BasePage &page, const QString &text);

// Follows one link while the project opens: switches to the page once it is listed, selects the
// graphic once that page is loaded, tells `shown`, then goes away.
class EditorLinkFollower : public QObject
{
    Q_OBJECT
public:
    EditorLinkFollower(EditorSession &session, EditorLink link, std::function<void()> shown, QObject *parent);

    bool isDone() const { return m_done; }
    // Takes the next step the project allows now.
    void advance();

private:
    EditorSession &m_session;
    EditorLink m_link;
    std::function<void()> m_shown;
    bool m_pageChosen = false;
    bool m_done = false;
};

} // namespace velmora
