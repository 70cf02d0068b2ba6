/*
 * Shows the state of the real-time connection as a coloured dot with a translated label. The
 * store's status string is mapped to a State, and the State to a text key and a colour. Status,
 * error and language changes all lead to the same refresh, which rebuilds everything from the
 * store.
 */
#include "console/realtime_status_badge.h"

#include "data/realtime/ws_store.h"
#include "core/i18n/message_catalog.h"

namespace velmora {

namespace {

// Both members point to string literals, so a copy is cheap and nothing has to be freed.
struct StateLook
{
    const char *key;
    const char *colour;
};

StateLook lookOf(RealtimeStatusBadge::State state)
{
    switch (state) {
    case RealtimeStatusBadge::State::Connected:
        return {"system.ws.indicator.connected", "#52c41a"};
    case RealtimeStatusBadge::State::Reconnecting:
        return {"system.ws.indicator.reconnecting", "#faad14"};
    // Leaves the switch for the return below, which also gives the function a result on every
    // path.
    case RealtimeStatusBadge::State::Offline:
        break;
    }
    return {"system.ws.indicator.offline", "#8c8c8c"};
}

} // namespace

RealtimeStatusBadge::State RealtimeStatusBadge::stateFor(const QString &connectionStatus)
{
    if (connectionStatus == QLatin1String("connected"))
        return State::Connected;
    // The client keeps retrying after a failed attempt, so an error is a reconnection too.
    if (connectionStatus == QLatin1String("connecting") || connectionStatus == QLatin1String("error"))
        return State::Reconnecting;
    // An empty or unknown status counts as offline too.
    return State::Offline;
}

RealtimeStatusBadge::RealtimeStatusBadge(realtime::WsStore &store, QWidget *parent) : QLabel(parent), m_store(store)
{
    setObjectName(QStringLiteral("realtimeStatus"));
    setTextFormat(Qt::RichText);
    connect(&store, &realtime::WsStore::connectionStatusChanged, this, &RealtimeStatusBadge::refresh);
    connect(&store, &realtime::WsStore::errorChanged, this, &RealtimeStatusBadge::refresh);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &RealtimeStatusBadge::refresh);
    // The signals report later changes only, so the first text has to be set here.
    refresh();
}

void RealtimeStatusBadge::refresh()
{
    m_state = stateFor(m_store.connectionStatus());
    const StateLook look = lookOf(m_state);
    // The label is rich text, so the translation is escaped to keep characters such as < from
    // being read as markup. Passing both values in one arg call keeps a %1 inside the translation
    // from being replaced.
    setText(QStringLiteral("<span style=\"color:%1\">&#9679;</span> %2")
                .arg(QLatin1String(look.colour), msg(QString::fromLatin1(look.key)).toHtmlEscaped()));
    setToolTip(m_store.error());
}

} // namespace velmora
