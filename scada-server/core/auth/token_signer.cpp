/*
 * Builds and checks compact three-part tokens, and keeps the HMAC key behind them in a file.
 * issue() and verify() both run the text `header.payload` through the same sign() helper, so a
 * token passes only under the key that signed it. The signer keeps no record of issued tokens:
 * what verify() reports comes from the token itself and the clock.
 */
#include "scada-server/core/auth/token_signer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSaveFile>

namespace velmora::server {

namespace {
constexpr auto B64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray sign(const QByteArray &secret, const QByteArray &data)
{
    return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256).toBase64(B64);
}
} // namespace

TokenSigner::TokenSigner(QByteArray secret, Clock clock, qint64 ttlMs) :
    m_secret(std::move(secret)),
    m_clock(std::move(clock)),
    m_ttlMs(ttlMs)
{
}

QString TokenSigner::issue(qint64 userId, const QString &username, const QString &session) const
{
    // The clock is read once so that the three times agree. `exp` is cut to whole seconds while
    // `expMs` keeps the milliseconds, and verify() goes by the latter: issued at 1700000000999
    // with 900000 ms to live, `exp` is 1700000900 and `expMs` is 1700000900999.
    const qint64 now = m_clock();
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(B64);
    const QJsonObject claims{{QStringLiteral("sub"), QString::number(userId)},
                             {QStringLiteral("usr"), username},
                             {QStringLiteral("sid"), session},
                             {QStringLiteral("iat"), now / 1000},
                             {QStringLiteral("exp"), (now + m_ttlMs) / 1000},
                             {QStringLiteral("expMs"), now + m_ttlMs}};
    const QByteArray payload = QJsonDocument(claims).toJson(QJsonDocument::Compact).toBase64(B64);
    const QByteArray signingInput = header + '.' + payload;
    return QString::fromLatin1(signingInput + '.' + sign(m_secret, signingInput));
}

Result<AccessClaims> TokenSigner::verify(const QString &token) const
{
    using R = Result<AccessClaims>;
    const QByteArray bytes = token.toLatin1();
    const QList<QByteArray> parts = bytes.split('.');
    if (parts.size() != 3 || bytes.size() > 4096)
        return R::failure(QStringLiteral("Invalid access token"));
    // The signature covers the received text, so no claim is decoded before it matches, and the
    // algorithm named in the header is never consulted.
    const QByteArray expected = sign(m_secret, parts[0] + '.' + parts[1]);
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading characters were right. Unequal lengths fail from the
    // start, and qMin keeps the index inside both.
    unsigned char diff = expected.size() == parts[2].size() ? 0 : 1;
    for (qsizetype i = 0; i < qMin(expected.size(), parts[2].size()); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ parts[2][i]);
    if (diff != 0)
        return R::failure(QStringLiteral("Invalid access token"));
    const QJsonObject claims =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding)).object();
    AccessClaims result;
    result.userId = claims.value(QStringLiteral("sub")).toString().toLongLong();
    result.username = claims.value(QStringLiteral("usr")).toString();
    result.session = claims.value(QStringLiteral("sid")).toString();
    result.issuedAtMs = qint64(claims.value(QStringLiteral("iat")).toDouble()) * 1000;
    result.expiresAtMs = qint64(claims.value(QStringLiteral("expMs")).toDouble());
    // A payload that is not a JSON object, or a `sub` that is not a numeric string, ends up as id
    // 0 and is refused here.
    if (result.userId <= 0)
        return R::failure(QStringLiteral("Invalid access token"));
    if (m_clock() >= result.expiresAtMs)
        return R::failure(QStringLiteral("Access token expired"));
    return result;
}

Result<QByteArray> TokenSigner::loadOrCreateSecret(const QString &path)
{
    using R = Result<QByteArray>;
    QFile existing(path);
    // An existing file is never replaced, even when unreadable or too short: a new key would void
    // the tokens signed with the old one.
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return R::failure(QStringLiteral("cannot read %1").arg(path));
        const QByteArray secret = QByteArray::fromBase64(existing.readAll().trimmed());
        if (secret.size() < 32)
            return R::failure(QStringLiteral("token secret in %1 is too short").arg(path));
        existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return secret;
    }
    QByteArray secret(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), secret.size() / 4);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return R::failure(QStringLiteral("cannot create %1").arg(path));
    // Permissions are narrowed before the key is written. QSaveFile remembers a failed write, so
    // commit() reports it and leaves no partial file at `path`.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(secret.toBase64() + '\n');
    if (!file.commit())
        return R::failure(QStringLiteral("cannot write %1").arg(path));
    return secret;
}

} // namespace velmora::server
