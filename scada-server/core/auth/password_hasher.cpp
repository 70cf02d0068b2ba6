/*
 * Turns passwords into self-describing salted hashes and checks passwords against them. hash()
 * draws a new salt and writes algorithm, iteration count, salt and key into one string; verify()
 * takes that string apart, derives a key with the count and salt found in it, and compares the two
 * keys. The hasher's own iteration count matters only for new hashes.
 */
#include "scada-server/core/auth/password_hasher.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <openssl/evp.h>

namespace velmora::server {

namespace {
constexpr int KEY_BYTES = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // OpenSSL's PBKDF2 is several times faster than QPasswordDigestor, which
    // buys a higher iteration count for the same log-in latency.
    const QByteArray secret = password.toUtf8();
    QByteArray key(KEY_BYTES, Qt::Uninitialized);
    PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), iterations, EVP_sha256(), KEY_BYTES,
                      reinterpret_cast<unsigned char *>(key.data()));
    return key;
}

// Goes through all bytes and collects the differences instead of stopping at the first, so the
// time taken does not tell how many leading bytes matched. Only a difference in length returns
// early.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

PasswordHasher::PasswordHasher(int iterations) : m_iterations(iterations) {}

QString PasswordHasher::hash(const QString &password) const
{
    QByteArray salt(16, Qt::Uninitialized);
    // The generator fills 32-bit words, so the salt size must stay a multiple of 4; here 16 bytes
    // are 4 words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(m_iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, m_iterations).toBase64()));
}

bool PasswordHasher::verify(const QString &password, const QString &stored) const
{
    // '$' is not a base64 character, so a string made by hash() splits into exactly four parts.
    // Any other shape counts as a wrong password, not as an error.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return constantTimeEquals(derive(password, salt, iterations), expected);
}

} // namespace velmora::server
