#pragma once

#include "console/menu_store.h"
#include "console/overview_loader.h"

#include <QJsonObject>

namespace velmora {

class ApiClient;
struct ApiError;

// A failure's text as the user sees it: the server's message, else the request's own.
QString serverMessage(const ApiError &error);

// GET "/system/menu" over the window's HTTP client.
MenuStore::Fetch menuFetch(ApiClient &client, QObject *context);

// The overview's requests over the window's HTTP client; failures stay silent.
class ApiOverviewSource : public OverviewSource
{
public:
    explicit ApiOverviewSource(ApiClient &client) : m_client(client) {}
    void getOverview(QObject *context, Done done) override;
    void listProjects(int page, int pageSize, QObject *context, Done done) override;
    void latestAlarms(const QString &projectId, int limit, QObject *context, Done done) override;

private:
    ApiClient &m_client;
};

// The profile dialog's two requests.
class ProfileService
{
public:
    // ok, the reply's data, the failure text (empty: none given)
    using Done = std::function<void(bool ok, const QJsonObject &data, const QString &message)>;
    virtual ~ProfileService() = default;
    virtual void updateProfile(const QJsonObject &body, QObject *context, Done done) = 0;
    virtual void changePassword(const QJsonObject &body, QObject *context, Done done) = 0;
};

class ApiProfileService : public ProfileService
{
public:
    explicit ApiProfileService(ApiClient &client) : m_client(client) {}
    void updateProfile(const QJsonObject &body, QObject *context, Done done) override;
    void changePassword(const QJsonObject &body, QObject *context, Done done) override;

private:
    ApiClient &m_client;
};

} // namespace velmora
