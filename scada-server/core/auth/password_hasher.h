#pragma once

#include <QString>

namespace velmora::server {

// Salted PBKDF2-HMAC-SHA256. Stored form: "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (base64), so the iteration count can be raised later without breaking old hashes.
class PasswordHasher
{
public:
    static constexpr int DEFAULT_ITERATIONS = 600000;
    explicit PasswordHasher(int iterations = DEFAULT_ITERATIONS);

    QString hash(const QString &password) const;
    bool verify(const QString &password, const QString &stored) const;
    int iterations() const { return m_iterations; }

private:
    int m_iterations;
};

} // namespace velmora::server
