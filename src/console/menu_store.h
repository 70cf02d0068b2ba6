#pragma once

#include "app/auth_state.h"
#include "console/menu_tree.h"

#include <QJsonValue>

#include <functional>

namespace velmora {

// The window's console menu (store id "system-menu"). The request is
// injected so the store runs without a server under test.
class MenuStore : public MenuState
{
    Q_OBJECT
public:
    static inline const QString STORE_ID = QStringLiteral("system-menu");
    static inline const QString LOAD_FAILED = QStringLiteral("菜单加载失败");

    struct Reply
    {
        bool ok = false;
        QJsonValue body;
        QString error; // the failure's message, may be empty
    };
    // GET "/system/menu" with the given subsystem query (empty: none).
    using Fetch = std::function<void(const QString &subsystem, std::function<void(const Reply &)> done)>;

    explicit MenuStore(Fetch fetch, QString subsystem = {}, QObject *parent = nullptr);

    const MenuTree &items() const { return m_items; }
    bool loading() const { return m_loading; }
    bool loaded() const override { return m_loaded; }
    QString error() const { return m_error; }
    QString currentSubsystem() const { return m_subsystem; }

    void loadMenu(StatusCallback done) override;

signals:
    void changed();

private:
    void accept(const Reply &reply, const StatusCallback &done);

    Fetch m_fetch;
    QString m_subsystem;
    MenuTree m_items;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
};

} // namespace velmora
