#pragma once

#include "core/base/result.h"
#include "scada-server/core/http/http_message.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora::server {

struct FormPart
{
    QString name;
    QString fileName; // empty for plain fields
    QByteArray contentType;
    QByteArray data;
};

// A parsed multipart/form-data body.
class MultipartForm
{
public:
    static constexpr int MAX_PARTS = 256;

    // Fails when the request is not multipart/form-data or the body is malformed.
    static Result<MultipartForm> parse(const HttpRequest &request);

    const FormPart *part(const QString &name) const;
    QString field(const QString &name) const;
    const QList<FormPart> &parts() const { return m_parts; }

private:
    QList<FormPart> m_parts;
};

bool isMultipartRequest(const HttpRequest &request);

} // namespace velmora::server
