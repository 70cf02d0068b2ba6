/*
 * Opens windows through an injected factory and keeps a list of those still open. Both open calls
 * end in create(), which adds a window to the list; the end of its lifetime object takes it out
 * again. Lookups by label or route read that same list, so a closed window's label is free for
 * reuse.
 */
#include "host/window_manager.h"

#include "core/base/clock.h"
#include "host/host_window.h"

namespace velmora {

WindowManager::WindowManager(ServerConfigLocator locator, WindowFactory factory, const Clock &clock, QObject *parent) :
    QObject(parent),
    m_locator(std::move(locator)),
    m_factory(std::move(factory)),
    m_clock(clock)
{
}

QString WindowManager::initialRouteFor(const QString &path)
{
    // Strips every leading slash, not just one: "//a?x=1" becomes "/a?x=1", and an empty path
    // gives "/".
    qsizetype start = 0;
    while (start < path.size() && path[start] == QLatin1Char('/'))
        ++start;
    return QLatin1Char('/') + path.mid(start);
}

Result<QString> WindowManager::openMainWindow(const QString &route)
{
    return create(QString::fromLatin1(MAIN_WINDOW_LABEL), route);
}

Result<QString> WindowManager::openEditorWindow(const QString &path)
{
    const QString key = path.section(QLatin1Char('?'), 0, 0);
    // A snapshot: a window closing while we look must not disturb the scan.
    const std::vector<HostWindow *> snapshot = m_windows;
    for (HostWindow *window : snapshot) {
        if (window->currentRoute().section(QLatin1Char('?'), 0, 0) != key)
            continue;
        // A refused focus is only logged; the caller still gets the existing label as a success.
        if (!window->requestFocus())
            qInfo().noquote() << "[WindowManager] focus request refused for" << window->label();
        return window->label();
    }
    return create(nextEditorLabel(), initialRouteFor(path));
}

QString WindowManager::nextEditorLabel() const
{
    const qint64 now = m_clock.nowMs();
    // A negative clock reading counts as 0. At 1000 ms the labels run "editor-1000",
    // "editor-1000-2", "editor-1000-3".
    const QString base = QStringLiteral("editor-") + QString::number(std::max<qint64>(now, 0));
    // Two windows in the same millisecond would share a label; the second gets a counter.
    QString label = base;
    for (int n = 2; window(label); ++n)
        label = base + QLatin1Char('-') + QString::number(n);
    return label;
}

Result<QString> WindowManager::create(const QString &label, const QString &route)
{
    if (window(label))
        return Result<QString>::failure(QStringLiteral("a window labelled %1 already exists").arg(label));
    Result<HostWindow *> created = m_factory(label, route);
    if (!created.ok())
        return Result<QString>::failure(created.error());
    HostWindow *window = created.value();
    m_windows.push_back(window);
    // The label is captured by value and the pointer is only compared, since the window may be
    // gone by then. Erasing before the signal lets listeners see the list without it.
    connect(window->lifetime(), &QObject::destroyed, this, [this, window, label] {
        std::erase(m_windows, window);
        emit windowClosed(label);
    });
    emit windowOpened(label);
    return label;
}

QStringList WindowManager::labels() const
{
    QStringList out;
    for (const HostWindow *w : m_windows)
        out.append(w->label());
    return out;
}

HostWindow *WindowManager::window(const QString &label) const
{
    for (HostWindow *w : m_windows) {
        if (w->label() == label)
            return w;
    }
    return nullptr;
}

} // namespace velmora
