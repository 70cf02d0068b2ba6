/*
 * Keeps the list of open console tabs, decides which one is active and remembers both between
 * runs. Methods called for user actions change the list and answer where the console should go,
 * while onRouteChanged() records where it really is. That split lets moveTo() answer an empty path
 * when no navigation is needed. Changes to the list or the active tab pass through touch(), which
 * signals at once and saves after a delay. The canOpen and translate dependencies are called
 * unchecked and must be set; the others may be empty.
 */
#include "console/console_tabs.h"

#include "core/base/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace velmora {

namespace {

const QString PREVIEW_PREFIX = QStringLiteral("/system/preview/");
const QString PREVIEW_KEY = QStringLiteral("system.nav.preview");

} // namespace

ConsoleTabs::ConsoleTabs(Dependencies deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {}

QString ConsoleTabs::titleFor(const QString &path) const
{
    if (path.startsWith(PREVIEW_PREFIX)) {
        // The name is the decoded rest of the path: "/system/preview/a%20b" gives the translated
        // preview label followed by "-a b".
        const QString name = QUrl::fromPercentEncoding(path.mid(PREVIEW_PREFIX.size()).toUtf8());
        return m_deps.translate(PREVIEW_KEY) + QLatin1Char('-') + name;
    }
    const QString key = m_deps.titleKeyFor ? m_deps.titleKeyFor(path) : QString();
    return m_deps.translate(key.isEmpty() ? OVERVIEW_KEY : key);
}

ConsoleTab ConsoleTabs::makeTab(const QString &path) const
{
    ConsoleTab tab;
    tab.key = tab.path = path;
    tab.pinned = path == OVERVIEW_PATH;
    if (!path.startsWith(PREVIEW_PREFIX)) {
        const QString key = m_deps.titleKeyFor ? m_deps.titleKeyFor(path) : QString();
        // A route without a title key is labelled like the overview; a preview tab keeps an empty
        // labelKey.
        tab.labelKey = key.isEmpty() ? OVERVIEW_KEY : key;
    }
    tab.title = titleFor(path);
    return tab;
}

int ConsoleTabs::indexOf(const QString &path) const
{
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].path == path)
            return int(i);
    }
    return -1;
}

// Missing, malformed or empty stored data leaves the tab list as it was and answers an empty path.
// Otherwise the overview comes first, followed by the stored paths without duplicates. For
// example, stored paths ["/system/a", "/system/a"] with active "/system/a" and current "/system"
// give the overview and one "/system/a" tab, and the answer is "/system/a".
QString ConsoleTabs::restore(const QString &currentPath)
{
    m_current = currentPath;
    const std::optional<QString> stored = m_deps.readStored ? m_deps.readStored() : std::nullopt;
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    const QJsonArray paths = doc.object().value(QStringLiteral("paths")).toArray();
    if (paths.isEmpty())
        return {};
    m_tabs = {makeTab(OVERVIEW_PATH)};
    for (const QJsonValue &value : paths) {
        const QString path = value.toString();
        // A tab the user may no longer open (other user, changed rights) stays closed.
        if (path.isEmpty() || path == OVERVIEW_PATH || indexOf(path) >= 0 || !m_deps.canOpen(path))
            continue;
        m_tabs.push_back(makeTab(path));
    }
    const QString storedActive = doc.object().value(QStringLiteral("activePath")).toString();
    // This adds the current route if it was not stored and makes it active, so it must run before
    // the stored active path is applied.
    onRouteChanged(currentPath);
    if (storedActive.isEmpty() || storedActive == currentPath || indexOf(storedActive) < 0)
        return {};
    m_active = storedActive;
    touch();
    return storedActive;
}

void ConsoleTabs::onRouteChanged(const QString &path)
{
    m_current = path;
    m_active = path;
    if (indexOf(path) < 0)
        m_tabs.push_back(makeTab(path));
    // A first route other than the overview still gets the pinned overview in front of it.
    if (m_tabs.size() == 1 && m_tabs.front().path != OVERVIEW_PATH)
        m_tabs.insert(m_tabs.begin(), makeTab(OVERVIEW_PATH));
    touch();
}

QString ConsoleTabs::moveTo(const QString &path)
{
    m_active = path;
    touch();
    // m_current is left alone here; it changes when the route does, through onRouteChanged().
    return path == m_current ? QString() : path;
}

QString ConsoleTabs::open(const QString &path)
{
    if (indexOf(path) < 0)
        m_tabs.push_back(makeTab(path));
    return moveTo(path);
}

QString ConsoleTabs::activate(const QString &path)
{
    return indexOf(path) < 0 ? QString() : moveTo(path);
}

// Removes the unpinned tabs that the predicate picks. The indexes it sees are positions before any
// removal, because the list is replaced after the loop. If the active tab survives, the answer is
// empty and the fallback is unused.
QString ConsoleTabs::removeWhere(const std::function<bool(int, const ConsoleTab &)> &remove, const QString &fallback)
{
    std::vector<ConsoleTab> kept;
    bool activeRemoved = false;
    for (std::size_t i = 0; i < m_tabs.size(); ++i) {
        if (!m_tabs[i].pinned && remove(int(i), m_tabs[i])) {
            activeRemoved = activeRemoved || m_tabs[i].path == m_active;
            continue;
        }
        kept.push_back(m_tabs[i]);
    }
    m_tabs = std::move(kept);
    if (!activeRemoved) {
        touch();
        return {};
    }
    return moveTo(fallback.isEmpty() ? OVERVIEW_PATH : fallback);
}

QString ConsoleTabs::close(const QString &path)
{
    const int index = indexOf(path);
    if (index < 0 || m_tabs[index].pinned)
        return {};
    // The tab that slides into the closed one's place, or the new last one.
    QString fallback;
    // With the tabs overview, A, B and C, closing B picks C, and closing C picks B. The pick
    // matters only if the closed tab was active.
    if (index + 1 < int(m_tabs.size()))
        fallback = m_tabs[index + 1].path;
    else if (index > 0)
        fallback = m_tabs[index - 1].path;
    return removeWhere([index](int i, const ConsoleTab &) { return i == index; }, fallback);
}

QString ConsoleTabs::closeRight(const QString &path)
{
    const int index = indexOf(path);
    if (index < 0)
        return {};
    return removeWhere([index](int i, const ConsoleTab &) { return i > index; }, path);
}

QString ConsoleTabs::closeOthers(const QString &path)
{
    if (indexOf(path) < 0)
        return {};
    return removeWhere([&path](int, const ConsoleTab &tab) { return tab.path != path; }, path);
}

QString ConsoleTabs::closeAll()
{
    // Pinned tabs survive this. The inner answer can be dropped, because moveTo() below works it
    // out again from the unchanged m_current.
    removeWhere([](int, const ConsoleTab &) { return true; }, {});
    const QString first = m_tabs.empty() ? OVERVIEW_PATH : m_tabs.front().path;
    if (m_tabs.empty())
        m_tabs.push_back(makeTab(OVERVIEW_PATH));
    return moveTo(first);
}

void ConsoleTabs::retranslate()
{
    // Titles are not stored, so this signals the change without scheduling a save.
    for (ConsoleTab &tab : m_tabs)
        tab.title = titleFor(tab.path);
    emit changed();
}

void ConsoleTabs::touch()
{
    emit changed();
    if (!m_deps.clock) {
        save();
        return;
    }
    // Each change restarts the delay, so a burst is written once: changes at 0 and 200 ms lead to
    // one write at 500 ms. Without a clock every change is written immediately.
    if (m_saveTimer)
        m_deps.clock->cancel(m_saveTimer);
    m_saveTimer = m_deps.clock->schedule(SAVE_DELAY_MS, this, [this] {
        m_saveTimer = 0;
        save();
    });
}

void ConsoleTabs::save()
{
    if (!m_deps.writeStored)
        return;
    QJsonArray paths;
    for (const ConsoleTab &tab : m_tabs) {
        // The pinned overview is left out, as restore() puts it back first.
        if (!tab.pinned)
            paths.append(tab.path);
    }
    const QJsonObject object{{QStringLiteral("paths"), paths}, {QStringLiteral("activePath"), m_active}};
    m_deps.writeStored(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace velmora
