#pragma once

#include "core/base/clock.h"
#include "data/manager/page_data_source_group.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::realtime {
class WsStore;
}

namespace velmora::data {

class DataHttpClient;
class DataSourceManager;

// The data source group of the page being edited or previewed (store id
// "pageDataSource"): edits of sources, variables and graphic bindings, the
// variables derived from the sources, and the one-shot fetch the editor's
// data panels show. Every edit does nothing without a current group.
class PageDataSourceStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char STORE_ID[] = "pageDataSource";
    static constexpr int MAX_FETCH_ITEMS = 50;

    struct Services
    {
        Clock &clock;
        DataHttpClient *http = nullptr;
        const realtime::WsStore *realtime = nullptr;
        DataSourceManager *manager = nullptr; // the running page's, when one runs
    };

    explicit PageDataSourceStore(Services services, QObject *parent = nullptr);
    ~PageDataSourceStore() override;

    const std::optional<PageDataSourceGroup> &currentGroup() const { return m_group; }
    QList<QJsonObject> dataSources() const { return m_group ? m_group->dataSources : QList<QJsonObject>(); }
    QList<VariableRecord> variables() const { return m_group ? m_group->variables : QList<VariableRecord>(); }
    QList<GraphicBindingRecord> graphicBindings() const;
    QString selectedGraphicId() const { return m_selectedGraphicId; }
    std::optional<GraphicBindingRecord> selectedGraphicBinding() const
    {
        return getBindingByGraphicId(m_selectedGraphicId);
    }
    QHash<QString, QList<VariableRecord>> variablesByDataSource() const;

    void initGroup(const QString &pageId);
    void loadGroup(const PageDataSourceGroup &group);
    void fromJSON(const QJsonObject &group) { loadGroup(PageDataSourceGroup::fromJSON(group)); }
    void clearGroup();
    std::optional<QJsonObject> toJSON() const;

    void addDataSource(const QJsonObject &record);
    void updateDataSource(const QString &id, const QJsonObject &changes);
    // Also drops the variables of the source and the graphic bindings on them.
    void removeDataSource(const QString &id);
    std::optional<QJsonObject> getDataSourceById(const QString &id) const;
    // Adds the variables the sources name that the group does not have yet; never removes any.
    void syncVariablesFromSources();

    void addVariables(const QList<VariableRecord> &variables);
    void updateVariableValue(const QString &tagId, const QJsonValue &value, const QString &quality = {});
    void removeVariable(const QString &tagId);
    std::optional<VariableRecord> getVariableByTagId(const QString &tagId) const;
    QList<VariableRecord> getVariablesByDataSourceId(const QString &sourceId) const;

    void bindGraphicToVariable(const QString &graphicId, const QString &graphicName, const QString &graphicType,
                               const QString &tagId);
    void bindGraphicToDataSource(const QString &graphicId, const QString &graphicName, const QString &graphicType,
                                 const QString &dataSourceId);
    void unbindGraphic(const QString &graphicId);
    std::optional<GraphicBindingRecord> getBindingByGraphicId(const QString &graphicId) const;
    QList<GraphicBindingRecord> getBindingsByTagId(const QString &tagId) const;
    void updateBindingScripts(const QString &graphicId, const std::optional<QString> &filterScript,
                              const std::optional<QString> &driverScript);
    void updateBindingExecutionStatus(const QString &graphicId, bool success, double elapsedMs);
    QStringList getUnboundGraphics(const QStringList &graphicIds) const;

    void selectGraphic(const QString &graphicId);

    // {sourceId, sourceName, sourceType, items, rawData, timestamp[, error, errorType]}; never fails.
    void fetchDataSourceData(const QString &sourceId, std::function<void(const QJsonObject &)> done = {});
    const QJsonObject &currentFetchResult() const { return m_fetchResult; }
    bool fetchLoading() const { return m_fetchLoading; }
    QString fetchError() const { return m_fetchError; }
    void clearFetchResult();
    void clearError() { m_error.clear(); }

signals:
    void groupChanged();
    void selectionChanged();
    void fetchChanged();

private:
    GraphicBindingRecord *bindingOf(const QString &graphicId);
    void bind(const QString &graphicId, const QString &graphicName, const QString &graphicType, const QString &tagId,
              const QString &dataSourceId);
    void fetchApi(const QJsonObject &source, std::function<void(QJsonObject)> finish);
    QJsonObject item(const QString &tagId, const QJsonValue &value, const QString &quality,
                     const QJsonValue &dataType = QJsonValue::Undefined, qint64 at = 0) const;
    void finishFetch(const QJsonObject &result, const std::function<void(const QJsonObject &)> &done);

    Services m_services;
    std::optional<PageDataSourceGroup> m_group;
    QString m_selectedGraphicId;
    QString m_error;
    QJsonObject m_fetchResult;
    bool m_fetchLoading = false;
    QString m_fetchError;
    quint64 m_fetchSerial = 0; // a newer fetch wins over one still under way
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velmora::data
