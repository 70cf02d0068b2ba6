#pragma once

#include <QObject>

#include <initializer_list>
#include <vector>

namespace velmora {

// Connections to one sender that end together: when a view follows another
// page, or goes away itself.
class ConnectionGroup
{
public:
    ConnectionGroup() = default;
    ~ConnectionGroup() { clear(); }
    ConnectionGroup(const ConnectionGroup &) = delete;
    ConnectionGroup &operator=(const ConnectionGroup &) = delete;

    // Ends the current connections and keeps these instead.
    ConnectionGroup &operator=(std::initializer_list<QMetaObject::Connection> connections)
    {
        clear();
        m_connections.assign(connections);
        return *this;
    }

    void clear()
    {
        for (const QMetaObject::Connection &c : m_connections)
            QObject::disconnect(c);
        m_connections.clear();
    }

private:
    std::vector<QMetaObject::Connection> m_connections;
};

} // namespace velmora
