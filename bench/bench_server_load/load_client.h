#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace velmora::server::bench {

// One simulated editor on a keep-alive connection: reads its page, saves it
// with the next revision, and repeats until told to stop. Latencies go to
// `latenciesUs`; the last revision the server acknowledged is kept so that
// lost writes can be counted afterwards.
class LoadClient : public QObject
{
    Q_OBJECT
public:
    // `thinkMs`: pause after each save before the next read, as an editor works.
    LoadClient(quint16 port, QByteArray token, QByteArray pageName, QByteArray pageTemplate, int thinkMs,
               QObject *parent);

    void start();
    void stop() { m_stopping = true; }
    bool isIdle() const { return m_idle; }

    int acknowledgedRevision() const { return m_acknowledged; }
    int failures() const { return m_failures; }
    std::vector<qint64> latenciesUs;

signals:
    void finished();

private:
    void sendNext();
    void onReadyRead();
    void onResponse(int status, const QByteArray &body);

    QTcpSocket m_socket;
    QByteArray m_token;
    QByteArray m_pageName;
    QByteArray m_pageTemplate;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    bool m_reading = true; // next request: read (true) or save (false)
    bool m_stopping = false;
    bool m_idle = false;
    int m_revision = 0;
    int m_acknowledged = 0;
    int m_failures = 0;
    quint16 m_port;
    int m_thinkMs;
};

} // namespace velmora::server::bench
