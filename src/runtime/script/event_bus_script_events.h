#pragma once

#include "runtime/script/script_host.h"

namespace velmora {

class EventBus;

// Lets script event bindings listen on a window's editor event bus.
// The bus must outlive the bindings made through this adapter.
class EventBusScriptEvents : public ScriptEventBus
{
public:
    explicit EventBusScriptEvents(EventBus &bus) : m_bus(bus) {}
    std::function<void()> subscribe(const QString &eventFullName,
                                    std::function<void(const QVariant &data)> handler) override;

private:
    EventBus &m_bus;
};

} // namespace velmora
