#pragma once

#include "core/base/result.h"
#include "runtime/behaviour/action_executor.h"

#include <QJsonObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace velmora {

class BasePage;
class ScriptEngine;
struct EventAction;

// What the actions of a running page may reach. Every member may be left
// empty: the action then reports that it cannot run.
struct RuntimeActionServices
{
    using Done = std::function<void(const Status &)>;

    ScriptEngine *scripts = nullptr;
    // Shows the page with that id or name; false when there is none.
    std::function<bool(const QString &pageIdOrName)> openPage;
    std::function<void(const QUrl &url)> openUrl;
    std::function<void(const QString &message)> alert;
    // Calls the configured server with the signed-in user's session.
    std::function<void(const QString &path, const QJsonValue &params, Done done)> callServer;
    // Writes through the real-time connection; `done` only on the server's answer.
    std::function<void(const QString &tagId, const QJsonValue &value, Done done)> writeTag;
    std::function<bool()> canWriteTags;
    std::function<void(const QString &message, std::function<void(bool confirmed)> answer)> confirm;
    std::function<void(const QString &graphicId, const QString &animationName, const QJsonObject &options)>
        playAnimation;
    std::function<void(const QString &graphicId, const QString &animationName)> stopAnimation;
    // Why an action did not do what it says, for the operator.
    std::function<void(const QString &message)> report;
};

// The actions of a running page: targets are graphics named by id or name,
// navigation goes to pages of the project or to http(s) addresses, API calls
// go to the configured server only, and tag writes need the write right, are
// confirmed when the action asks, never wait in a queue and count as done
// only when the server acknowledges them.
class RuntimeActionExecutor final : public ActionExecutor
{
public:
    RuntimeActionExecutor(BasePage &page, RuntimeActionServices services);

    void executeScript(const EventAction &action, const QJsonObject &context) override;
    void callApi(const QString &path, const QJsonValue &params, const QJsonObject &context) override;
    void executeBuiltinScript(const QString &method, const QJsonValue &params, const EventAction &action,
                              const QJsonObject &context) override;
    void showGraphic(const QString &target) override;
    void hideGraphic(const QString &target) override;
    void changeProperty(const QString &path, const QJsonValue &value, const QJsonObject &context) override;
    void navigateTo(const QString &target) override;
    void showAlert(const QString &message) override;

    // The server path with its ":name" placeholders filled from `params`;
    // a failure for anything but a path on the configured server.
    static Result<QString> resolveServerPath(const QString &path, const QJsonValue &params);
    void writeTag(const QString &tagId, const QJsonValue &value, const EventAction &action);

private:
    QString graphicIdFor(const QString &idOrName) const;
    void update(const QString &idOrName, const QJsonObject &changes);
    // One property by its dot path, the rest of the graphic's record kept.
    void updatePath(const QString &idOrName, const QString &path, const QJsonValue &value);
    void report(const QString &message) const;

    QPointer<BasePage> m_page;
    RuntimeActionServices m_services;
};

} // namespace velmora
