#pragma once

#include <functional>
#include <vector>

namespace velmora::server {

// Tells whoever runs the devices (the simulation) that devices, tags or the projects
// they belong to changed, so it reloads them from the store.
class DeviceEvents
{
public:
    void subscribe(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
    void changed() const
    {
        for (const auto &listener : m_listeners)
            listener();
    }

private:
    std::vector<std::function<void()>> m_listeners;
};

} // namespace velmora::server
