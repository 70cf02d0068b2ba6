#pragma once

#include <QObject>

namespace velmora {

// Counts requests in flight so screenshot mode and tests can wait until the
// network is quiet. The HTTP client calls begin()/end() once per request.
class NetworkActivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static NetworkActivity &instance();

    void begin();
    void end();
    int inFlight() const { return m_inFlight; }
    bool isIdle() const { return m_inFlight == 0; }

signals:
    void becameIdle();

private:
    int m_inFlight = 0;
};

} // namespace velmora
