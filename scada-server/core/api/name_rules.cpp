/*
 * Decides whether a string may serve as a name, project id, device code or tag id. Each check runs
 * its tests in order and returns at the first one that fails, so a caller gets one message per
 * call, and an empty Outcome means accepted. checkName takes free text and rules out what would
 * break a path, while the id checks accept only what an ASCII pattern lists. Reserved words are
 * compared without regard to case, so "Import" is refused as a project id just like "import".
 */
#include "scada-server/core/api/name_rules.h"

#include <QRegularExpression>

namespace velmora::server {

Outcome<void> checkName(const QString &name, const QString &what, const QStringList &reserved)
{
    // Tested first so that a name made of blanks is reported as empty; the next test would
    // otherwise complain about its outer spaces.
    if (name.trimmed().isEmpty())
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("%1 must not be empty").arg(what)));
    if (name != name.trimmed())
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("%1 must not start or end with spaces").arg(what)));
    // size() counts UTF-16 units, so a character such as an emoji uses two of the 128.
    if (name.size() > 128)
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("%1 is longer than 128 characters").arg(what)));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("%1 must not be \".\" or \"..\"").arg(what)));
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return Outcome<void>::failure(
                ApiError::validation(QStringLiteral("%1 must not contain slashes or control characters").arg(what)));
    }
    // Both values go into one arg() call, which replaces the markers in a single pass, so
    // marker-like text inside either value stays as typed.
    if (reserved.contains(name, Qt::CaseInsensitive))
        return Outcome<void>::failure(ApiError::validation(QStringLiteral("%1 \"%2\" is reserved").arg(what, name)));
    return {};
}

Outcome<void> checkProjectId(const QString &id)
{
    // One leading character plus up to 63 more gives the limit of 64. The leading class leaves out
    // the dot, so "." and ".." cannot pass.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9_.-]{0,63}$"));
    if (!pattern.match(id).hasMatch())
        return Outcome<void>::failure(ApiError::validation(
            QStringLiteral("Project id may hold only letters, digits, '-', '_' and '.' (at most 64)"),
            QStringLiteral("projectId")));
    if (reservedProjectIds().contains(id, Qt::CaseInsensitive))
        return Outcome<void>::failure(
            ApiError::validation(QStringLiteral("Project id \"%1\" is reserved").arg(id), QStringLiteral("projectId")));
    return {};
}

Outcome<void> checkDeviceCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9-]{0,63}$"));
    if (!pattern.match(code).hasMatch())
        return Outcome<void>::failure(ApiError::validation(
            QStringLiteral("Device code must be lowercase letters + numbers, starting with letter"),
            QStringLiteral("deviceCode")));
    return {};
}

Outcome<void> checkTagId(const QString &id)
{
    // Stricter at the front than a project id: '-' and '_' are not accepted as the first character
    // either. 1 + 127 characters make the limit of 128.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,127}$"));
    if (!pattern.match(id).hasMatch())
        return Outcome<void>::failure(ApiError::validation(
            QStringLiteral("Tag id may hold only letters, digits, '-', '_' and '.' (at most 128)"), QStringLiteral("id")));
    return {};
}

const QStringList &reservedPageNames()
{
    static const QStringList names{QStringLiteral("outline"),    QStringLiteral("groups"),
                                   QStringLiteral("all"),        QStringLiteral("save"),
                                   QStringLiteral("batch-read"), QStringLiteral("projects-dir"),
                                   QStringLiteral("export"),     QStringLiteral("import")};
    return names;
}

const QStringList &reservedProjectIds()
{
    static const QStringList names{QStringLiteral("overview"), QStringLiteral("default-config"),
                                   QStringLiteral("import")};
    return names;
}

} // namespace velmora::server
