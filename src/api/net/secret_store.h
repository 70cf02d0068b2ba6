#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// Where the refresh token lives at rest. Reads answer asynchronously because
// the system keychain does; values are never logged.
class SecretStore
{
public:
    using ReadDone = std::function<void(std::optional<QString>)>;
    virtual ~SecretStore() = default;
    virtual void read(const QString &key, QObject *context, ReadDone done) = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;

    // The keychain when a secret service answers, else a user-only file in `directory`.
    static std::unique_ptr<SecretStore> createDefault(const QString &directory);
};

// One file per key, created with owner-only permissions (0600) inside a 0700 directory.
class FileSecretStore final : public SecretStore
{
public:
    explicit FileSecretStore(QString directory);
    void read(const QString &key, QObject *context, ReadDone done) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

    QString filePath(const QString &key) const;

private:
    QString m_directory;
};

// QtKeychain; falls back to `fallback` once the keychain reports that no backend is available.
class KeychainSecretStore final : public SecretStore
{
public:
    KeychainSecretStore(QString service, std::unique_ptr<SecretStore> fallback);
    ~KeychainSecretStore() override;
    void read(const QString &key, QObject *context, ReadDone done) override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString m_service;
    std::shared_ptr<SecretStore> m_fallback;
    std::shared_ptr<bool> m_useFallback;
};

} // namespace velmora
