/*
 * Carries out the actions of event handlers against one page and a set of service callbacks.
 * Showing, hiding and property changes end in update(), which turns an id or name into a graphic
 * id and reports a target it cannot find. Navigation, server calls and tag writes are checked here
 * before a callback is invoked. A script does not touch the page directly: the calls listed in its
 * result are replayed afterwards through update() and writeTag(). Refusals go through report(),
 * which logs them and passes them to the operator's callback if there is one.
 */
#include "runtime/behaviour/runtime_action_executor.h"

#include "core/page/base_page.h"
#include "runtime/behaviour/event_records.h"
#include "runtime/script/script_engine.h"

#include <QRegularExpression>
#include <QtDebug>

namespace velmora {

RuntimeActionExecutor::RuntimeActionExecutor(BasePage &page, RuntimeActionServices services) :
    m_page(&page),
    m_services(std::move(services))
{
}

void RuntimeActionExecutor::report(const QString &message) const
{
    qWarning().noquote() << "[EventEngine]" << message;
    if (m_services.report)
        m_services.report(message);
}

// An id match wins over a name match. When several graphics share a name, the first in the page's
// own order is taken. An empty result means no such graphic, an empty argument or a page that is
// gone.
QString RuntimeActionExecutor::graphicIdFor(const QString &idOrName) const
{
    if (!m_page || idOrName.isEmpty())
        return {};
    if (m_page->findGraphicById(idOrName))
        return idOrName;
    for (const GraphicPtr &g : m_page->graphics())
        if (g->config().value(QLatin1String("name")).toString() == idOrName)
            return g->id();
    return {};
}

void RuntimeActionExecutor::update(const QString &idOrName, const QJsonObject &changes)
{
    const QString id = graphicIdFor(idOrName);
    if (id.isEmpty()) {
        report(QStringLiteral("No graphic \"%1\" on this page").arg(idOrName));
        return;
    }
    if (const Status done = m_page->updateGraphic(id, changes); !done.ok())
        report(done.error());
}

void RuntimeActionExecutor::updatePath(const QString &idOrName, const QString &path, const QJsonValue &value)
{
    // The current config is handed to nestedPropertyChange() along with the path, so that the
    // siblings of the changed property are kept. For an unknown target the record is empty, and
    // update() does the reporting.
    const GraphicPtr graphic = m_page->findGraphicById(graphicIdFor(idOrName));
    const QJsonObject current = graphic ? QJsonObject{{QStringLiteral("config"), graphic->config()}} : QJsonObject();
    update(idOrName, nestedPropertyChange(path, value, current));
}

void RuntimeActionExecutor::showGraphic(const QString &target)
{
    update(target, {{"visible", true}});
}

void RuntimeActionExecutor::hideGraphic(const QString &target)
{
    update(target, {{"visible", false}});
}

void RuntimeActionExecutor::changeProperty(const QString &path, const QJsonValue &value, const QJsonObject &context)
{
    // "<graphic id or name>.<path>" changes that graphic; a bare path the graphic the event came from.
    const QString first = path.section(QLatin1Char('.'), 0, 0);
    // With a graphic named "pump", "pump.config.color" splits into "pump" and "config.color" and
    // changes that graphic. If no graphic is called "config", then "config.color" goes whole to
    // the graphic in the event context. A graphic whose id or name equals the first segment
    // therefore takes precedence over the event's own graphic.
    const QString rest = path.section(QLatin1Char('.'), 1);
    if (!rest.isEmpty() && !graphicIdFor(first).isEmpty()) {
        updatePath(first, rest, value);
        return;
    }
    updatePath(context.value(QLatin1String("graphic")).toObject().value(QLatin1String("id")).toString(), path, value);
}

void RuntimeActionExecutor::navigateTo(const QString &rawTarget)
{
    const QString target = rawTarget.trimmed();
    if (target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        const QUrl url(target, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || !m_services.openUrl) {
            report(QStringLiteral("Cannot open \"%1\"").arg(target));
            return;
        }
        m_services.openUrl(url);
        return;
    }
    // Other schemes (javascript:, file:, ...) are never followed.
    if (target.isEmpty() || target.contains(QLatin1Char(':')) || target.contains(QLatin1Char('/'))
        || !m_services.openPage || !m_services.openPage(target))
        report(QStringLiteral("Cannot navigate to \"%1\"").arg(target));
}

void RuntimeActionExecutor::showAlert(const QString &message)
{
    if (m_services.alert)
        m_services.alert(message);
}

// Accepts a path that starts with exactly one slash, because "//name" would be read as a host.
// ".." is refused wherever it stands in the template, even inside a segment such as "a..b". One
// placeholder without a usable value fails the whole path, so a half-filled path is never
// returned.
Result<QString> RuntimeActionExecutor::resolveServerPath(const QString &rawPath, const QJsonValue &params)
{
    const QString path = rawPath.trimmed();
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1String(".."))
        || path.contains(QLatin1Char('\\')) || path.contains(QLatin1String("://")))
        return Result<QString>::failure(
            QStringLiteral("Only paths on the configured server can be called: \"%1\"").arg(rawPath));
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    const QJsonObject values = params.toObject();
    QString resolved;
    // End of the previous match. For "/a/:id/b" the match covers positions 3 to 6, so "/a/" is
    // copied, then the value, and the "/b" that is left follows after the loop.
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(path); it.hasNext();) {
        const auto m = it.next();
        const QJsonValue v = values.value(m.captured(1));
        // Only strings and numbers can stand in a path; a missing name, null, boolean, array or
        // object counts as no value.
        if (!v.isString() && !v.isDouble())
            return Result<QString>::failure(
                QStringLiteral("No value for \"%1\" in \"%2\"").arg(m.captured(0), rawPath));
        // 17 significant digits keep large numeric ids out of exponent form: 12345678901 stays as
        // it is, where the default of six digits would give 1.23457e+10. Percent-encoding then
        // keeps a value in its own segment, "a/b" becoming "a%2Fb".
        const QString text = v.isString() ? v.toString() : QString::number(v.toDouble(), 'g', 17);
        resolved += path.mid(last, m.capturedStart() - last) + QString::fromLatin1(QUrl::toPercentEncoding(text));
        last = m.capturedEnd();
    }
    resolved += path.mid(last);
    return resolved;
}

void RuntimeActionExecutor::callApi(const QString &path, const QJsonValue &params, const QJsonObject &)
{
    const Result<QString> resolved = resolveServerPath(path, params);
    if (!resolved.ok()) {
        report(resolved.error());
        return;
    }
    if (!m_services.callServer) {
        report(QStringLiteral("No server to call"));
        return;
    }
    // The answer may come after the page has gone; it is then dropped. Success is silent.
    m_services.callServer(resolved.value(), params, [this, guard = QPointer<BasePage>(m_page)](const Status &done) {
        if (guard && !done.ok())
            report(done.error());
    });
}

void RuntimeActionExecutor::writeTag(const QString &tagId, const QJsonValue &value, const EventAction &action)
{
    if (tagId.isEmpty()) {
        report(QStringLiteral("A tag write needs a tag"));
        return;
    }
    // The write right is asked before any confirmation, so a user without it is not shown a
    // question. An unset canWriteTags counts as having no right.
    if (!m_services.canWriteTags || !m_services.canWriteTags()) {
        report(QStringLiteral("No permission to write tag \"%1\"").arg(tagId));
        return;
    }
    if (!m_services.writeTag) {
        report(QStringLiteral("No real-time connection to write tag \"%1\"").arg(tagId));
        return;
    }
    // Tag and value are captured by copy because the confirmation may be answered after writeTag()
    // has returned. The page is tested again at that moment: if it closed while the question was
    // open, nothing is written.
    auto send = [this, guard = QPointer<BasePage>(m_page), tagId, value] {
        if (!guard)
            return;
        m_services.writeTag(tagId, value, [this, guard, tagId](const Status &done) {
            if (guard && !done.ok())
                report(QStringLiteral("Writing tag \"%1\" failed: %2").arg(tagId, done.error()));
        });
    };
    if (!action.confirm) {
        send();
        return;
    }
    // Without a way to ask, the write is refused rather than sent unconfirmed.
    if (!m_services.confirm) {
        report(QStringLiteral("Writing tag \"%1\" needs a confirmation that cannot be asked").arg(tagId));
        return;
    }
    const QString message = action.confirmMessage.isEmpty()
                                ? QStringLiteral("Write %1 = %2?").arg(tagId, value.toVariant().toString())
                                : action.confirmMessage;
    m_services.confirm(message, [send](bool confirmed) {
        if (confirmed)
            send();
    });
}

void RuntimeActionExecutor::executeBuiltinScript(const QString &method, const QJsonValue &paramsValue,
                                                 const EventAction &action, const QJsonObject &)
{
    const QJsonObject params = paramsValue.toObject();
    const QString graphicId = params.value(QLatin1String("graphicId")).toString();
    if (method == QLatin1String("setProperty")) {
        updatePath(graphicId, params.value(QLatin1String("path")).toString(), params.value(QLatin1String("value")));
    } else if (method == QLatin1String("playAnimation") || method == QLatin1String("stopAnimation")) {
        // Resolved here because the animation callbacks take a graphic id, while the action may
        // give a name.
        const QString id = graphicIdFor(graphicId);
        const QString name = params.value(QLatin1String("animationName")).toString();
        if (id.isEmpty())
            report(QStringLiteral("No graphic \"%1\" on this page").arg(graphicId));
        else if (method == QLatin1String("playAnimation") && m_services.playAnimation)
            m_services.playAnimation(id, name, params.value(QLatin1String("options")).toObject());
        else if (method == QLatin1String("stopAnimation") && m_services.stopAnimation)
            m_services.stopAnimation(id, name);
    } else if (method == QLatin1String("writeTag")) {
        writeTag(params.value(QLatin1String("tagId")).toString(), params.value(QLatin1String("value")), action);
    } else {
        report(QStringLiteral("Unknown script method \"%1\"").arg(method));
    }
}

void RuntimeActionExecutor::executeScript(const EventAction &action, const QJsonObject &context)
{
    if (!m_services.scripts) {
        report(QStringLiteral("No script engine"));
        return;
    }
    ScriptContext scriptContext;
    scriptContext.graphicId = context.value(QLatin1String("graphic")).toObject().value(QLatin1String("id")).toString();
    scriptContext.triggerType = QStringLiteral("event");
    // The script has finished by the time its calls are applied, so it cannot see their effect
    // while it runs. Other methods, or a wrong number of arguments, are passed over.
    const ExecutionResult result = m_services.scripts->executeScript(action.script, scriptContext);
    // The script asks; the page and the connection do it, under the same rules as the actions.
    for (const ApiCallRecord &call : result.apiCalls) {
        if (call.method == QLatin1String("setGraphicProps") && call.args.size() == 2)
            update(call.args[0].toString(), QJsonObject::fromVariantMap(call.args[1].toMap()));
        else if (call.method == QLatin1String("writeTag") && call.args.size() == 2)
            writeTag(call.args[0].toString(), QJsonValue::fromVariant(call.args[1]), action);
    }
    // Reported after the loop, so calls listed in a failed result are still carried out.
    if (!result.success)
        report(QStringLiteral("Script failed: ") + result.error);
}

} // namespace velmora
