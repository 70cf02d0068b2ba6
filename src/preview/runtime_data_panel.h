#pragma once

#include "data/manager/page_data_source_group.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <optional>

class QTableWidget;

namespace velmora {

namespace realtime {
class WsStore;
}

// One data source of the shown page as the runtime data panel lists it.
struct RuntimeDataRow
{
    QString id;
    QString name;
    QString typeLabel;
    QString status; // "active" when enabled, else "paused"
    QString lastValue;
    QString quality;
    std::optional<qint64> updatedAt;
    QStringList tags;
};

// The rows of a page's data source group with the real-time store's values.
QList<RuntimeDataRow> buildRuntimeDataRows(const data::PageDataSourceGroup &group, const realtime::WsStore &store);
// "静态", "标签", "API", "数据库", "表达式"; other types as they are.
QString dataSourceTypeLabel(const QString &type);

// The runtime data panel: one row per source of the shown page, refreshed at
// once, every AUTO_REFRESH_INTERVAL ms and on every real-time flush while open.
class RuntimeDataPanel : public QDialog
{
    Q_OBJECT
public:
    static constexpr int AUTO_REFRESH_INTERVAL = 3000;

    RuntimeDataPanel(std::function<std::optional<data::PageDataSourceGroup>()> group, realtime::WsStore *store,
                     QWidget *parent = nullptr);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::function<std::optional<data::PageDataSourceGroup>()> m_group;
    QPointer<realtime::WsStore> m_store;
    QTableWidget *m_table;
    QTimer m_timer;
    QMetaObject::Connection m_flush;
};

} // namespace velmora
