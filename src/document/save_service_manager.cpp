/*
 * Stores one project document as compact JSON text in the local store and puts a manager in front
 * of whichever service was chosen. init() has to succeed once first, since save(), load(),
 * remove() and hasSavedData() all fail with NOT_INITIALIZED while m_service is null. Only save()
 * moves the status, and each status change reaches the registered listeners before the Qt signal.
 */
#include "document/save_service_manager.h"

#include "core/base/qt_clock.h"
#include "core/graphics/guarded_call.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"

#include <QJsonDocument>
#include <QPointer>

namespace velmora {

QString saveStatusName(SaveStatus status)
{
    switch (status) {
    case SaveStatus::Saving:
        return QStringLiteral("saving");
    case SaveStatus::Success:
        return QStringLiteral("success");
    case SaveStatus::Error:
        return QStringLiteral("error");
    case SaveStatus::Idle:
        // Idle leaves the switch for the shared return, so a value outside the enum also reads
        // "idle".
        break;
    }
    return QStringLiteral("idle");
}

LocalStorageSaveService::LocalStorageSaveService(LocalStore &store) : m_store(store) {}

Status LocalStorageSaveService::save(const QJsonObject &document)
{
    return m_store.setItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT),
                           QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact)));
}

Result<std::optional<QJsonObject>> LocalStorageSaveService::load()
{
    const std::optional<QString> text = m_store.getItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT));
    if (!text)
        return std::optional<QJsonObject>();
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Valid JSON with an array at its root fails here too, because the project document has to be
    // an object.
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return Result<std::optional<QJsonObject>>::failure(
            QStringLiteral("The stored project is not a JSON object: %1").arg(error.errorString()));
    return std::optional<QJsonObject>(parsed.object());
}

Status LocalStorageSaveService::remove()
{
    return m_store.removeItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT));
}

bool LocalStorageSaveService::hasSavedData() const
{
    return m_store.getItem(QString::fromLatin1(storage_keys::EDITOR_PROJECT)).has_value();
}

const QString SaveServiceManager::NOT_INITIALIZED = QStringLiteral("SaveService 未初始化，请先调用 init()");

SaveServiceManager::SaveServiceManager(LocalStore &local, const Clock *clock, QObject *parent) :
    QObject(parent),
    m_local(local),
    m_clock(clock ? *clock : QtClock::shared())
{
}

SaveServiceManager::~SaveServiceManager() = default;

Status SaveServiceManager::init(const SaveServiceConfig &config)
{
    // A refused type returns before m_service is assigned, so a service chosen by an earlier
    // init() stays in use.
    if (config.customService)
        m_service = config.customService;
    else if (config.type == QStringLiteral("local"))
        m_service = std::make_shared<LocalStorageSaveService>(m_local);
    else
        return Status::failure(QStringLiteral("No save service for type \"%1\"").arg(config.type));
    return {};
}

Status SaveServiceManager::save(const QJsonObject &document)
{
    if (!m_service)
        return Status::failure(NOT_INITIALIZED);
    setStatus(SaveStatus::Saving);
    const Status saved = m_service->save(document);
    // The time is set before Success is announced, so a listener that asks getLastSavedTime() gets
    // this save. A failed save keeps the time of the last good one.
    if (saved.ok())
        m_lastSavedTime = m_clock.nowMs();
    setStatus(saved.ok() ? SaveStatus::Success : SaveStatus::Error);
    return saved;
}

Result<std::optional<QJsonObject>> SaveServiceManager::load()
{
    if (!m_service)
        return Result<std::optional<QJsonObject>>::failure(NOT_INITIALIZED);
    return m_service->load();
}

Status SaveServiceManager::remove()
{
    if (!m_service)
        return Status::failure(NOT_INITIALIZED);
    return m_service->remove();
}

Result<bool> SaveServiceManager::hasSavedData() const
{
    if (!m_service)
        return Result<bool>::failure(NOT_INITIALIZED);
    return m_service->hasSavedData();
}

SaveServiceManager::Unsubscribe SaveServiceManager::onStatusChange(StatusListener listener)
{
    // Ids only count up, so calling an Unsubscribe twice cannot remove a listener that was added
    // later.
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    // The handle may outlive the manager: the QPointer is null by then and the call does nothing.
    return [self = QPointer<SaveServiceManager>(this), id] {
        if (self)
            self->m_listeners.erase(id);
    };
}

void SaveServiceManager::setStatus(SaveStatus status)
{
    m_status = status;
    // A copy: a listener may unsubscribe itself.
    const auto listeners = m_listeners;
    // Since the copy is walked, a listener removed during this round is still called in it, and
    // one added now first hears the next change.
    for (const auto &[id, listener] : listeners)
        callGuarded([&] { listener(status); }, QLatin1StringView("[SaveServiceManager]"),
                    QStringLiteral("status listener failed:"));
    emit statusChanged(status);
}

} // namespace velmora
