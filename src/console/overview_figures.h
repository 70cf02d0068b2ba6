#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <vector>

namespace velmora {

// The overview's figures as the server sends them ("/projects/overview").
struct OverviewFigures
{
    qint64 projectCount = 0;
    double totalDbSize = 0; // bytes
    qint64 totalPageCount = 0;
    struct Devices
    {
        qint64 total = 0, online = 0, offline = 0, connecting = 0, degraded = 0, error = 0, totalTags = 0;
    } devices;
    struct Alarms
    {
        qint64 total = 0, active = 0, acknowledged = 0, cleared = 0, shelved = 0;
    } alarms;

    static OverviewFigures fromJson(const QJsonObject &object);
};

// One alarm record in the overview's recent activity.
struct AlarmActivity
{
    QString id;
    QString projectName;
    QString message;
    QString level;
    QString status;
    QDateTime createdAt; // invalid when absent or unreadable

    static AlarmActivity fromJson(const QJsonObject &object, const QString &projectName);
};

namespace overview_format {

// round(part / total × 100), 0 when the total is 0.
int percent(qint64 part, qint64 total);
// "yyyy-MM-dd HH:mm:ss" in local time, "-" when invalid.
QString time(const QDateTime &when);
// B without decimals, then KB, MB, GB with one decimal, 1024 per step.
QString size(double bytes);
QString alarmLevelKey(const QString &level);
QString alarmStatusKey(const QString &status);
// Newest first by creation time (undated last), at most `limit`.
std::vector<AlarmActivity> newest(std::vector<AlarmActivity> records, std::size_t limit);

} // namespace overview_format
} // namespace velmora
