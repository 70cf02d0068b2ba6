/*
 * Builds one table row per data source of a page and keeps the table current while the dialog is
 * visible. Showing the dialog, its timer and the store's tagValuesChanged all lead to refresh(),
 * which asks the m_group callback for the group each time, so a different page's sources appear
 * without the panel being told. buildRuntimeDataRows joins sources, variables and store values
 * into plain rows, and refresh() only formats them. Hiding the dialog ends both the timer and the
 * store connection.
 */
#include "preview/runtime_data_panel.h"

#include "core/i18n/message_catalog.h"
#include "data/manager/source_summary.h"
#include "data/realtime/ws_store.h"

#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString t(const char *key)
{
    return msg(QStringLiteral("runtime.dataPanel.") + QLatin1String(key));
}

} // namespace

QString dataSourceTypeLabel(const QString &type)
{
    static const QHash<QString, QString> labels{{QStringLiteral("static"), QStringLiteral("静态")},
                                                {QStringLiteral("tag"), QStringLiteral("标签")},
                                                {QStringLiteral("api"), QStringLiteral("API")},
                                                {QStringLiteral("polling"), QStringLiteral("API")},
                                                {QStringLiteral("sql"), QStringLiteral("数据库")},
                                                {QStringLiteral("database"), QStringLiteral("数据库")},
                                                {QStringLiteral("expression"), QStringLiteral("表达式")}};
    // The type is its own default, so "api" and "polling" both read "API", while an unlisted type
    // such as "custom" is shown as "custom".
    return labels.value(type, type);
}

QList<RuntimeDataRow> buildRuntimeDataRows(const data::PageDataSourceGroup &group, const realtime::WsStore &store)
{
    QList<RuntimeDataRow> rows;
    for (const QJsonObject &source : group.dataSources) {
        RuntimeDataRow row;
        row.id = source.value(u"id").toString();
        // The id stands in only when "name" is missing or not a string; an empty name stays empty.
        row.name = source.value(u"name").toString(row.id);
        row.typeLabel = dataSourceTypeLabel(source.value(u"type").toString());
        // A source without an "enabled" flag counts as active.
        row.status = source.value(u"enabled").toBool(true) ? QStringLiteral("active") : QStringLiteral("paused");
        QStringList names;
        for (const data::VariableRecord &variable : group.variables) {
            // Variables are matched to their source by id; row.tags and names grow together, so
            // equal positions belong to the same variable.
            if (variable.dataSourceId == row.id) {
                row.tags << variable.tagId;
                names << variable.name();
            }
        }
        // The source's own tagIds are used only if no variable matched, and names is then empty
        // although tags may not be.
        if (row.tags.isEmpty()) {
            for (const QJsonValue &tag : source.value(u"tagIds").toArray())
                row.tags << tag.toString();
        }
        const data::SourceSummary summary = data::buildSourceSummary(source, row.tags, names, store);
        row.lastValue = summary.lastValue.value_or(QString());
        row.quality = summary.quality.value_or(QStringLiteral("uncertain"));
        row.updatedAt = summary.updatedAt;
        rows.append(row);
    }
    return rows;
}

RuntimeDataPanel::RuntimeDataPanel(std::function<std::optional<data::PageDataSourceGroup>()> group,
                                   realtime::WsStore *store, QWidget *parent) :
    QDialog(parent), m_group(std::move(group)), m_store(store)
{
    setWindowTitle(t("title"));
    resize(760, 320);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 6, this);
    m_table->setHorizontalHeaderLabels(
        {t("source"), t("type"), t("status"), t("value"), t("quality"), t("updated")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_table);
    // Only the interval is set here; showEvent starts the timer, so a panel that was never shown
    // does no polling.
    m_timer.setInterval(AUTO_REFRESH_INTERVAL);
    connect(&m_timer, &QTimer::timeout, this, &RuntimeDataPanel::refresh);
}

void RuntimeDataPanel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    refresh();
    m_timer.start();
    // The connection handle is kept so that hideEvent can drop exactly this link.
    if (m_store)
        m_flush = connect(m_store, &realtime::WsStore::tagValuesChanged, this, &RuntimeDataPanel::refresh);
}

void RuntimeDataPanel::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    m_timer.stop();
    disconnect(m_flush);
}

void RuntimeDataPanel::refresh()
{
    // Calling an empty std::function would throw, hence the test first. A missing group or a
    // destroyed store ends in the same "empty" row.
    const std::optional<data::PageDataSourceGroup> group = m_group ? m_group() : std::nullopt;
    const QList<RuntimeDataRow> rows = group && m_store ? buildRuntimeDataRows(*group, *m_store)
                                                        : QList<RuntimeDataRow>{};
    // One row is kept even without sources, to carry the "empty" text.
    m_table->setRowCount(rows.isEmpty() ? 1 : int(rows.size()));
    if (rows.isEmpty()) {
        m_table->setItem(0, 0, new QTableWidgetItem(t("empty")));
        // Shrinking the table keeps the cells of row 0, so going from three sources to none would
        // leave old values beside the "empty" text unless they were blanked.
        for (int c = 1; c < 6; ++c)
            m_table->setItem(0, c, new QTableWidgetItem());
        return;
    }
    for (int r = 0; r < int(rows.size()); ++r) {
        const RuntimeDataRow &row = rows[r];
        const QString updated = row.updatedAt
                                    ? QDateTime::fromMSecsSinceEpoch(*row.updatedAt).toString(QStringLiteral("HH:mm:ss"))
                                    : QStringLiteral("-");
        const QStringList cells{row.name, row.typeLabel, row.status, row.lastValue, row.quality, updated};
        // The table owns its items and setItem deletes the one it replaces, so repeated refreshes
        // don't pile up cells.
        for (int c = 0; c < int(cells.size()); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

} // namespace velmora
