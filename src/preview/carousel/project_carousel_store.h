#pragma once

#include "core/base/result.h"
#include "preview/carousel/carousel_config.h"

#include <QJsonValue>

#include <functional>

class QObject;

namespace velmora {

class ApiOperations;

// The carousel configuration kept with a project on the server, as its `config.carousel`.
class ProjectCarouselStore
{
public:
    explicit ProjectCarouselStore(const ApiOperations &operations);

    // The stored configuration over the defaults; on any failure the defaults, logged.
    void load(const QString &projectId, QObject *context, std::function<void(const CarouselConfig &)> done) const;
    // Writes {"config": {"carousel": ...}} as a PATCH the server merges into the
    // project's configuration, so its other keys stay. A failure is logged and
    // shown by the client; `done` tells whether the server took it.
    void save(const QString &projectId, const CarouselConfig &config, QObject *context,
              std::function<void(bool)> done = {}) const;

    // The configuration in a project reply; a project without one gives the
    // defaults, a malformed one an error.
    static Result<CarouselConfig> readProjectReply(const QJsonValue &body);

private:
    const ApiOperations &m_operations;
};

} // namespace velmora
