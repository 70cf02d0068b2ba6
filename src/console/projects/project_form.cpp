/*
 * Turns a project record into editable text, checks that text and builds the request bodies from
 * it. A form filled by fromProject or by hand is meant to pass validate before createBody or
 * updateBody packs it, and createBody extends what updateBody yields. Checks and bodies both trim,
 * so stray spaces neither fail a check nor reach the server. Refusals are message keys, left for
 * the caller to translate.
 */
#include "console/projects/project_form.h"

#include "console/projects/project_store.h"

#include <QRegularExpression>

#include <cmath>

namespace velmora {

namespace {

void putTrimmed(QJsonObject &body, const char *key, const QString &value)
{
    // A value of only spaces counts as empty, so its key is absent from the body instead of
    // carrying blank text.
    const QString v = value.trimmed();
    if (!v.isEmpty())
        body.insert(QLatin1String(key), v);
}

bool isCoordinate(const QString &text)
{
    // Checks the notation only, not the range of degrees: "-12.5" matches, while "12.", ".5" and
    // "+3" do not.
    static const QRegularExpression pattern(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return pattern.match(text.trimmed()).hasMatch();
}

} // namespace

ProjectForm ProjectForm::fromProject(const QJsonObject &project)
{
    ProjectForm f;
    // Going through QVariant keeps coordinates that arrive as JSON numbers; QJsonValue::toString
    // would give empty text for them.
    const auto str = [&](const char *key) { return project.value(QLatin1String(key)).toVariant().toString(); };
    f.name = project_record::name(project);
    f.pid = project_record::id(project);
    f.version = str("version").isEmpty() ? QStringLiteral("1.0.0") : str("version");
    f.address = str("address");
    f.longitude = str("longitude");
    f.latitude = str("latitude");
    f.owner = str("owner");
    f.description = str("description");
    f.enabled = project_record::enabled(project);
    return f;
}

QString ProjectForm::validate(bool creating) const
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("system.projects.errorNameEmpty");
    static const QRegularExpression code(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    const QString trimmedCode = pid.trimmed();
    // The code matters only on creation because updateBody does not send it, and a blank one
    // passes.
    if (creating && !trimmedCode.isEmpty() && !code.match(trimmedCode).hasMatch())
        return QStringLiteral("system.projects.errorPidInvalid");
    for (const QString &c : {longitude, latitude}) {
        if (!c.trimmed().isEmpty() && !isCoordinate(c))
            return QStringLiteral("system.projects.errorLatLng");
    }
    return {};
}

QJsonObject ProjectForm::createBody() const
{
    QJsonObject body = updateBody();
    putTrimmed(body, "projectName", name);
    // The server reads the display name as `name`.
    putTrimmed(body, "name", name);
    putTrimmed(body, "projectId", pid);
    return body;
}

QJsonObject ProjectForm::updateBody() const
{
    QJsonObject body;
    putTrimmed(body, "description", description);
    putTrimmed(body, "version", version);
    putTrimmed(body, "address", address);
    putTrimmed(body, "longitude", longitude);
    putTrimmed(body, "latitude", latitude);
    putTrimmed(body, "owner", owner);
    body.insert(QStringLiteral("enabled"), enabled);
    return body;
}

QString ProjectForm::checkCoverImage(const QString &mimeType, qint64 size)
{
    if (!mimeType.startsWith(QLatin1String("image/")))
        return QStringLiteral("system.projects.errorImageType");
    if (size > IMAGE_MAX_BYTES)
        return QStringLiteral("system.projects.errorImageSize");
    return {};
}

QString ProjectForm::coordinateText(double degrees)
{
    const double rounded = std::floor(degrees * 1e6 + 0.5) / 1e6;
    QString text = QString::number(rounded, 'f', 6);
    // The point test ends the loop once the decimals are gone: "12.340000" becomes "12.34", and
    // "10.000000" stops at "10" instead of shrinking to "1".
    while (text.contains(u'.') && (text.endsWith(u'0') || text.endsWith(u'.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace velmora
