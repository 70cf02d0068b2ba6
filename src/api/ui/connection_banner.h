#pragma once

#include "api/net/session_messages.h"

#include <QWidget>

class QLabel;

namespace velmora {

class ConnectionStore;

// The strip the console shows while the server is away: the state, and the
// number of parked requests in parentheses when there are any.
class ConnectionBanner : public QWidget
{
    Q_OBJECT
public:
    ConnectionBanner(ConnectionStore &store, MessageResolver resolve = {}, QWidget *parent = nullptr);

    QString text() const;
    // The banner text for a state; empty while online.
    static QString textFor(const ConnectionStore &store, const MessageResolver &resolve);

private:
    void refresh();

    ConnectionStore &m_store;
    MessageResolver m_resolve;
    QLabel *m_label;
};

} // namespace velmora
