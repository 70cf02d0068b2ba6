/*
 * Keeps a request body in a uniquely named file instead of memory. The order is create, append as
 * bytes arrive, finish, then read; finish drops the writer, after which append and a second finish
 * return false. m_size counts the bytes accepted and serves read as the expected length.
 */
#include "scada-server/core/http/spooled_body.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace velmora::server {

namespace {
const QString PREFIX = QStringLiteral("upload-");
}

Result<std::shared_ptr<SpooledBody>> SpooledBody::create(const QString &directory)
{
    using R = Result<std::shared_ptr<SpooledBody>>;
    if (!QDir().mkpath(directory))
        return R::failure(QStringLiteral("cannot create the upload directory"));
    const QString path = directory + QLatin1Char('/') + PREFIX + QUuid::createUuid().toString(QUuid::Id128);
    auto writer = std::make_unique<QFile>(path);
    // NewOnly: never append to or follow something that is already there.
    if (!writer->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return R::failure(QStringLiteral("cannot create an upload file: %1").arg(writer->errorString()));
    writer->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The constructor is private, which rules out std::make_shared.
    return R(std::shared_ptr<SpooledBody>(new SpooledBody(path, std::move(writer))));
}

SpooledBody::SpooledBody(QString path, std::unique_ptr<QFile> writer) :
    m_path(std::move(path)),
    m_writer(std::move(writer))
{
}

SpooledBody::~SpooledBody()
{
    // The writer closes the file first, since some platforms refuse to delete an open file.
    m_writer.reset();
    QFile::remove(m_path);
}

bool SpooledBody::append(const QByteArray &bytes)
{
    // A short write counts as failure and leaves m_size unchanged.
    if (!m_writer || m_writer->write(bytes) != bytes.size())
        return false;
    m_size += bytes.size();
    return true;
}

bool SpooledBody::finish()
{
    if (!m_writer)
        return false;
    const bool flushed = m_writer->flush();
    m_writer.reset();
    return flushed;
}

Result<QByteArray> SpooledBody::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(QStringLiteral("cannot read the uploaded body: %1").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.size() != m_size)
        return Result<QByteArray>::failure(QStringLiteral("the uploaded body could not be read whole"));
    return bytes;
}

void SpooledBody::removeLeftovers(const QString &directory)
{
    // Matches by name alone and would also delete files still in use, so it must run before any
    // body is created in this directory.
    QDir dir(directory);
    for (const QString &name : dir.entryList({PREFIX + QLatin1Char('*')}, QDir::Files | QDir::Hidden))
        dir.remove(name);
}

} // namespace velmora::server
