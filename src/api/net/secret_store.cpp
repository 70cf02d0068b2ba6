/*
 * Keeps secrets in the system keychain and switches to files when the keychain cannot be used.
 * Keychain operations run as asynchronous jobs; when a read or write ends in an error that
 * noBackend accepts, a shared flag is set, that operation is repeated on the file store, and later
 * reads and writes go straight there. The file store answers within the call itself, so a read
 * callback may run before read returns.
 */
#include "api/net/secret_store.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>

#include <qt6keychain/keychain.h>

namespace velmora {

namespace {

// Keys are ours ("xq_auth_refresh_token"); anything else is refused rather than used as a path.
bool isSafeKey(const QString &key)
{
    // The accepted characters include no slash or backslash, so a key like a/b is refused and
    // filePath stays directly inside m_directory.
    if (key.isEmpty() || key.size() > 100)
        return false;
    for (QChar c : key)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return !key.startsWith(u'.');
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

FileSecretStore::FileSecretStore(QString directory) : m_directory(std::move(directory)) {}

QString FileSecretStore::filePath(const QString &key) const
{
    return QDir(m_directory).filePath(key + QStringLiteral(".secret"));
}

void FileSecretStore::read(const QString &key, QObject *, ReadDone done)
{
    if (!isSafeKey(key)) {
        done(std::nullopt);
        return;
    }
    QFile f(filePath(key));
    if (!f.open(QIODevice::ReadOnly)) {
        done(std::nullopt);
        return;
    }
    const QString value = QString::fromUtf8(f.readAll());
    // An empty file counts as no value, just as an empty keychain entry does.
    done(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
}

void FileSecretStore::write(const QString &key, const QString &value)
{
    if (!isSafeKey(key))
        return;
    QDir dir(m_directory);
    if (!dir.exists() && !dir.mkpath(QStringLiteral(".")))
        return;
    // Done on each write, so an existing directory with wider permissions is narrowed too. The
    // owner's execute bit is needed to enter the directory.
    QFile::setPermissions(m_directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Write a fresh file that is owner-only before any byte goes in, then swap it in.
    QSaveFile f(filePath(key));
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(kOwnerOnly);
    f.write(value.toUtf8());
    // The old file is replaced only by commit, so if that fails the previous value remains.
    if (f.commit())
        QFile::setPermissions(filePath(key), kOwnerOnly);
}

void FileSecretStore::remove(const QString &key)
{
    if (isSafeKey(key))
        QFile::remove(filePath(key));
}

// The fallback and the flag are shared because job callbacks hold copies of them and may run after
// this store is gone.
KeychainSecretStore::KeychainSecretStore(QString service, std::unique_ptr<SecretStore> fallback) :
    m_service(std::move(service)),
    m_fallback(std::move(fallback)),
    m_useFallback(std::make_shared<bool>(false))
{
}

KeychainSecretStore::~KeychainSecretStore() = default;

// A missing entry is deliberately not in this list: it is a normal answer and must not switch the
// store to files. Denied access does switch it.
static bool noBackend(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::AccessDeniedByUser
           || error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

void KeychainSecretStore::read(const QString &key, QObject *context, ReadDone done)
{
    if (*m_useFallback) {
        m_fallback->read(key, context, std::move(done));
        return;
    }
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    // If context dies before the job ends, done is never called. A null context has the same
    // effect here, so callers must pass a live object.
    QPointer<QObject> guard(context);
    std::shared_ptr<SecretStore> fallback = m_fallback;
    auto useFallback = m_useFallback;
    QObject::connect(job, &QKeychain::Job::finished, job, [job, key, guard, fallback, useFallback, done] {
        if (guard.isNull())
            return;
        if (job->error() == QKeychain::NoError) {
            const QString v = job->textData();
            done(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
        } else if (noBackend(job->error())) {
            *useFallback = true;
            fallback->read(key, guard, done);
        } else {
            done(std::nullopt);
        }
    });
    job->start();
}

void KeychainSecretStore::write(const QString &key, const QString &value)
{
    if (*m_useFallback) {
        m_fallback->write(key, value);
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(value);
    std::shared_ptr<SecretStore> fallback = m_fallback;
    auto useFallback = m_useFallback;
    // The value is captured so it can still be written to the file when the keychain refuses it.
    // The caller is told nothing either way.
    QObject::connect(job, &QKeychain::Job::finished, job, [job, key, value, fallback, useFallback] {
        if (noBackend(job->error())) {
            *useFallback = true;
            fallback->write(key, value);
        }
    });
    job->start();
}

void KeychainSecretStore::remove(const QString &key)
{
    // Remove from both: the token may have been stored in either place.
    m_fallback->remove(key);
    if (*m_useFallback)
        return;
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setAutoDelete(true);
    job->setKey(key);
    job->start();
}

// The keychain is not tried here; the first read or write that fails decides whether files are
// used.
std::unique_ptr<SecretStore> SecretStore::createDefault(const QString &directory)
{
    return std::make_unique<KeychainSecretStore>(QStringLiteral("velmora"),
                                                 std::make_unique<FileSecretStore>(directory));
}

} // namespace velmora
