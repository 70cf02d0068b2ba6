#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

struct EventAction;

// What actions do. The default does nothing for every operation, so a page
// without an executor runs no action.
class ActionExecutor
{
public:
    virtual ~ActionExecutor() = default;
    virtual void executeScript(const EventAction &action, const QJsonObject &context) {}
    virtual void callApi(const QString &path, const QJsonValue &params, const QJsonObject &context) {}
    virtual void executeBuiltinScript(const QString &method, const QJsonValue &params, const EventAction &action,
                                      const QJsonObject &context)
    {
    }
    virtual void showGraphic(const QString &target) {}
    virtual void hideGraphic(const QString &target) {}
    virtual void changeProperty(const QString &path, const QJsonValue &value, const QJsonObject &context) {}
    virtual void navigateTo(const QString &target) {}
    virtual void showAlert(const QString &message) {}
};

} // namespace velmora
