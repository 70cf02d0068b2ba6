/*
 * Runs a closed loop of HTTP requests driven by socket signals. The connection triggers the first
 * sendNext(), onReadyRead() gathers bytes until a reply is complete, and onResponse() switches
 * between reading and saving and leads back to sendNext(). Only one request is in flight at a
 * time, which is why a single timer and a single buffer suffice.
 */
#include "load_client.h"

#include <QHostAddress>
#include <QTimer>

namespace velmora::server::bench {

LoadClient::LoadClient(quint16 port, QByteArray token, QByteArray pageName, QByteArray pageTemplate, int thinkMs,
                       QObject *parent) :
    QObject(parent),
    m_token(std::move(token)),
    m_pageName(std::move(pageName)),
    m_pageTemplate(std::move(pageTemplate)),
    m_port(port),
    m_thinkMs(thinkMs)
{
    connect(&m_socket, &QTcpSocket::connected, this, &LoadClient::sendNext);
    connect(&m_socket, &QTcpSocket::readyRead, this, &LoadClient::onReadyRead);
    // An error ends this client for good; it does not reconnect.
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        ++m_failures;
        m_idle = true;
        emit finished();
    });
}

void LoadClient::start()
{
    m_socket.connectToHost(QHostAddress::LocalHost, m_port);
}

void LoadClient::sendNext()
{
    if (m_stopping) {
        m_idle = true;
        emit finished();
        return;
    }
    QByteArray request;
    if (m_reading) {
        request = "GET /api/v1/projects/bench/pages/" + m_pageName + " HTTP/1.1\r\nHost: b\r\nAuthorization: Bearer "
                  + m_token + "\r\n\r\n";
    } else {
        QByteArray page = m_pageTemplate;
        // m_revision advances only on a 200 reply, so a refused save is followed later by another
        // with the same number.
        page.replace("@NAME@", m_pageName).replace("@REV@", QByteArray::number(m_revision + 1));
        const QByteArray body = "{\"pages\":[" + page + "]}";
        request = "POST /api/v1/projects/bench/pages/save HTTP/1.1\r\nHost: b\r\nAuthorization: Bearer " + m_token
                  + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\n\r\n" + body;
    }
    m_timer.start();
    m_socket.write(request);
}

void LoadClient::onReadyRead()
{
    m_buffer += m_socket.readAll();
    const int headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // Lower case makes the header search independent of how the server spells it.
    const QByteArray head = m_buffer.left(headEnd).toLower();
    const int lengthAt = head.indexOf("content-length:");
    const qsizetype length =
        lengthAt < 0 ? 0 : head.mid(lengthAt + 15, head.indexOf('\r', lengthAt) - lengthAt - 15).trimmed().toLongLong();
    if (m_buffer.size() < headEnd + 4 + length)
        return;
    latenciesUs.push_back(m_timer.nsecsElapsed() / 1000);
    // In "http/1.1 200 ok" the status code starts at offset 9.
    const int status = head.mid(9, 3).toInt();
    const QByteArray body = m_buffer.mid(headEnd + 4, length);
    m_buffer.remove(0, headEnd + 4 + length);
    onResponse(status, body);
}

void LoadClient::onResponse(int status, const QByteArray &body)
{
    if (status != 200) {
        ++m_failures;
    } else if (!m_reading) {
        m_acknowledged = ++m_revision;
    }
    // Switches even after a failure. If the next request is now a read, a save has just ended, and
    // the think pause belongs here.
    m_reading = !m_reading;
    if (m_reading && m_thinkMs > 0)
        QTimer::singleShot(m_thinkMs, this, &LoadClient::sendNext);
    else
        sendNext();
}

} // namespace velmora::server::bench
