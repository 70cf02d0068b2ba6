#pragma once

#include <QLabel>

namespace velmora {

namespace realtime {
class WsStore;
}

// The console header's real-time connection light: connected, reconnecting
// (connecting or retrying after an error) or offline, with the last error as
// its tooltip.
class RealtimeStatusBadge : public QLabel
{
    Q_OBJECT
public:
    enum class State { Connected, Reconnecting, Offline };
    static State stateFor(const QString &connectionStatus);

    explicit RealtimeStatusBadge(realtime::WsStore &store, QWidget *parent = nullptr);

    State state() const { return m_state; }

private:
    void refresh();

    realtime::WsStore &m_store;
    State m_state = State::Offline;
};

} // namespace velmora
