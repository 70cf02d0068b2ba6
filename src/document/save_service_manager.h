#pragma once

#include "document/save_service.h"
#include "document/save_status.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velmora {

class Clock;
class LocalStore;

// Which save service a window uses: "local" (the local store) or "server";
// a given custom service wins over both.
struct SaveServiceConfig
{
    QString type = QStringLiteral("local");
    std::shared_ptr<SaveService> customService;
};

// The editor's door to its save service: it tracks the status of the last save
// (idle → saving → success / error) and when it succeeded, and refuses every
// operation until init() chose a service.
class SaveServiceManager : public QObject
{
    Q_OBJECT
public:
    using StatusListener = std::function<void(SaveStatus status)>;
    using Unsubscribe = std::function<void()>;

    static const QString NOT_INITIALIZED; // "SaveService 未初始化，请先调用 init()"

    // `clock` (null: the process clock) dates successful saves.
    explicit SaveServiceManager(LocalStore &local, const Clock *clock = nullptr, QObject *parent = nullptr);
    ~SaveServiceManager() override;

    // "server" needs a custom service (the server project is written by ProjectDocument).
    Status init(const SaveServiceConfig &config);
    bool isInitialized() const { return m_service != nullptr; }

    Status save(const QJsonObject &document);
    Result<std::optional<QJsonObject>> load();
    Status remove();
    Result<bool> hasSavedData() const;

    SaveStatus getStatus() const { return m_status; }
    std::optional<qint64> getLastSavedTime() const { return m_lastSavedTime; }
    // Listeners run in their own guard; the answer removes the listener.
    Unsubscribe onStatusChange(StatusListener listener);

signals:
    void statusChanged(velmora::SaveStatus status);

private:
    void setStatus(SaveStatus status);

    LocalStore &m_local;
    const Clock &m_clock;
    std::shared_ptr<SaveService> m_service;
    SaveStatus m_status = SaveStatus::Idle;
    std::optional<qint64> m_lastSavedTime;
    std::map<int, StatusListener> m_listeners;
    int m_nextListener = 0;
};

} // namespace velmora
