/*
 * Loads the console menu through an injected fetch function and keeps the result with its loading
 * and error state. loadMenu() starts the request, accept() applies the reply, and both emit
 * changed() after updating the state.
 */
#include "console/menu_store.h"

#include <QJsonObject>
#include <QPointer>

namespace velmora {

MenuStore::MenuStore(Fetch fetch, QString subsystem, QObject *parent) :
    MenuState(parent),
    m_fetch(std::move(fetch)),
    m_subsystem(std::move(subsystem))
{
}

void MenuStore::loadMenu(StatusCallback done)
{
    m_loading = true;
    m_error.clear();
    emit changed();
    // The reply may come after the store is gone; the guarded pointer then lets the callback
    // report a failure without touching the store.
    QPointer<MenuStore> self(this);
    m_fetch(m_subsystem, [self, done](const Reply &reply) {
        if (self)
            self->accept(reply, done);
        else if (done)
            done(Status::failure(LOAD_FAILED));
    });
}

void MenuStore::accept(const Reply &reply, const StatusCallback &done)
{
    m_loading = false;
    Status status;
    if (reply.ok) {
        const QJsonValue data = reply.body.isObject() && reply.body.toObject().contains(QStringLiteral("data"))
                                    ? reply.body.toObject().value(QStringLiteral("data"))
                                    : reply.body;
        if (data.isArray())
            m_items = menu_tree::parse(data);
        m_loaded = true;
    } else {
        // Items and m_loaded stay as they are, so a failed reload keeps the earlier menu.
        m_error = reply.error.isEmpty() ? LOAD_FAILED : reply.error;
        status = Status::failure(m_error);
    }
    emit changed();
    if (done)
        done(status);
}

} // namespace velmora
