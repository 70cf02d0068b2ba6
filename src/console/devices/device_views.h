#pragma once

namespace velmora {

class ViewRegistry;

// Registers the device list and the device template views.
void registerDeviceViews(ViewRegistry &views);

} // namespace velmora
