/*
 * Turns ids found in JSON requests into one text form and builds the 409 reply that asks a caller
 * to confirm a deletion.
 */
#include "scada-server/core/devices/device_records.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace velmora::server {

QString recordId(const QJsonValue &value)
{
    // Only whole numbers from 1 up pass: 42 gives "42", while 0, -3 and 4.5 fall through to the
    // text test and, not being strings, give an empty result.
    if (value.isDouble() && value.toDouble() >= 1 && value.toDouble() == double(qint64(value.toDouble())))
        return QString::number(qint64(value.toDouble()));
    // Eighteen digits at most, so the text fits a qint64.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,17}$"));
    return value.isString() && digits.match(value.toString()).hasMatch() ? value.toString() : QString();
}

ApiError confirmationRequired(const QString &message, const QJsonArray &items)
{
    QJsonArray details;
    for (const QJsonValue &v : items) {
        QJsonObject item = v.toObject();
        const QString code = item.value(QStringLiteral("deviceCode")).toString();
        const QString name = item.value(QStringLiteral("deviceName")).toString();
        item.insert(QStringLiteral("field"), QStringLiteral("device"));
        item.insert(QStringLiteral("message"), name.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(code, name));
        details.append(item);
    }
    return {409, QStringLiteral("CONFIRMATION_REQUIRED"), message + QStringLiteral(". Repeat with confirm=true to delete."),
            details};
}

} // namespace velmora::server
