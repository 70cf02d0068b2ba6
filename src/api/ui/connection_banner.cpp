/*
 * Shows the connection state as one line of text and hides itself when there is nothing to say.
 * The store's changed signal leads to refresh, which asks textFor for the wording; empty text
 * means hidden.
 */
#include "api/ui/connection_banner.h"

#include "api/session/connection_store.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

ConnectionBanner::ConnectionBanner(ConnectionStore &store, MessageResolver resolve, QWidget *parent) :
    QWidget(parent),
    m_store(store),
    m_resolve(resolve ? std::move(resolve) : session_messages::defaultResolver())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 1);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background: #fff7e6; color: #ad6800;"));
    connect(&store, &ConnectionStore::changed, this, &ConnectionBanner::refresh);
    // The store signals changes only, so the starting state has to be drawn here.
    refresh();
}

QString ConnectionBanner::textFor(const ConnectionStore &store, const MessageResolver &resolve)
{
    QString text;
    if (store.isOffline())
        text = QStringLiteral("⚠ ") + resolve(QStringLiteral("connection.offline"));
    else if (store.isRecovering())
        text = QStringLiteral("⟳ ") + resolve(QStringLiteral("connection.recovering"));
    else
        return {};
    // Offline with three parked requests ends in " (3)"; while online the function has returned
    // already, parked requests or not.
    if (store.hasPending())
        text += QStringLiteral(" (%1)").arg(store.pendingRequests());
    return text;
}

QString ConnectionBanner::text() const
{
    return m_label->text();
}

void ConnectionBanner::refresh()
{
    const QString text = textFor(m_store, m_resolve);
    m_label->setText(text);
    // Visibility follows the text, so the two can't disagree.
    setVisible(!text.isEmpty());
}

} // namespace velmora
