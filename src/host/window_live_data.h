#pragma once

class QNetworkAccessManager;

namespace velmora {

class Clock;
class WindowContext;

namespace data {
class ScadaDataManager;
}

// Gives the window its live-data layer (the data manager with every driver
// type, the pipeline and its bridge), attached to its context after the
// real-time store it reads: context.service<data::ScadaDataManager>(), and
// the page data-source store of its editor: context.service<data::PageDataSourceStore>().
data::ScadaDataManager *attachLiveData(WindowContext &context, QNetworkAccessManager &network, Clock &clock);

} // namespace velmora
