#pragma once

#include <QJsonObject>
#include <QString>

namespace velmora {

// The create/edit dialog's values, limits and checks, apart from its widgets.
struct ProjectForm
{
    static constexpr int NAME_LIMIT = 100;
    static constexpr int CODE_LIMIT = 64;
    static constexpr int VERSION_LIMIT = 64;
    static constexpr int ADDRESS_LIMIT = 200;
    static constexpr int COORDINATE_LIMIT = 20;
    static constexpr int OWNER_LIMIT = 64;
    static constexpr qint64 IMAGE_MAX_BYTES = 10 * 1024 * 1024;

    QString name;
    QString pid;
    QString version = QStringLiteral("1.0.0");
    QString address;
    QString longitude;
    QString latitude;
    QString owner;
    QString description;
    bool enabled = false; // a new project collects nothing until it is enabled

    static ProjectForm fromProject(const QJsonObject &project);

    // The message key of the first failing check, empty when the form may be sent.
    QString validate(bool creating) const;
    // Trimmed members, empty ones left out; a new project without a code lets the server choose one.
    QJsonObject createBody() const;
    // Editing never sends the name or the code.
    QJsonObject updateBody() const;

    // The message key refusing a cover picture, empty when it is accepted.
    static QString checkCoverImage(const QString &mimeType, qint64 size);
    // A picked coordinate rounded to 6 decimals, shortest text.
    static QString coordinateText(double degrees);
};

} // namespace velmora
