#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {

class Clock;

struct ConsoleTab
{
    QString key; // = path
    QString path;
    QString title;    // resolved text
    QString labelKey; // "" for preview tabs
    bool pinned = false;
};

// The console's tab bar: which views are open, which one is active, the
// close rules, and the remembered list ("xq-system-tabs"). Methods that may
// move the console answer the path to navigate to (empty: stay).
class ConsoleTabs : public QObject
{
    Q_OBJECT
public:
    static inline const QString STORAGE_KEY = QStringLiteral("xq-system-tabs");
    static inline const QString OVERVIEW_PATH = QStringLiteral("/system");
    static inline const QString OVERVIEW_KEY = QStringLiteral("system.nav.overview");
    static constexpr int SAVE_DELAY_MS = 300;

    struct Dependencies
    {
        std::function<QString(const QString &path)> titleKeyFor; // the route's title key, empty when none
        std::function<bool(const QString &path)> canOpen;        // a console route this user may open
        std::function<QString(const QString &key)> translate;
        std::function<std::optional<QString>()> readStored;
        std::function<void(const QString &json)> writeStored;
        Clock *clock = nullptr;
    };

    explicit ConsoleTabs(Dependencies deps, QObject *parent = nullptr);

    const std::vector<ConsoleTab> &tabs() const { return m_tabs; }
    QString activePath() const { return m_active; }

    // Rebuilds the tabs from storage; answers the stored active path when it
    // differs from `currentPath`.
    QString restore(const QString &currentPath);
    void onRouteChanged(const QString &path);
    QString open(const QString &path);
    QString activate(const QString &path);
    QString close(const QString &path);
    QString closeRight(const QString &path);
    QString closeOthers(const QString &path);
    QString closeAll();
    // Titles again in the current language.
    void retranslate();

    QString titleFor(const QString &path) const;

signals:
    void changed();

private:
    int indexOf(const QString &path) const;
    ConsoleTab makeTab(const QString &path) const;
    // Keeps the tabs `keep` allows; the active tab, when removed, becomes `fallback`'s.
    QString removeWhere(const std::function<bool(int index, const ConsoleTab &)> &remove, const QString &fallback);
    QString moveTo(const QString &path);
    void touch();
    void save();

    Dependencies m_deps;
    std::vector<ConsoleTab> m_tabs;
    QString m_active;
    QString m_current; // the console's current path
    quint64 m_saveTimer = 0;
};

} // namespace velmora
