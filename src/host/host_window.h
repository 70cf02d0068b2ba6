#pragma once

#include <QString>

class QObject;

namespace velmora {

// What the window manager needs from a top-level window.
class HostWindow
{
public:
    virtual ~HostWindow() = default;

    virtual QString label() const = 0;
    // The route the window shows, query included ("/editor/7?x=1").
    virtual QString currentRoute() const = 0;
    // Brings the window to the front; false when the platform refused.
    virtual bool requestFocus() = 0;
    // Destroyed together with the window.
    virtual QObject *lifetime() = 0;
};

} // namespace velmora
