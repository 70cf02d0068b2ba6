/*
 * Declares a page that owns its data source and a loader working on it, and that leaves route
 * changes to a callback. Its other pointers refer to widgets owned by the Qt parent tree and need
 * no deleting; the loader is deleted by hand in the destructor.
 */
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class Clock;
class OverviewLoader;
class OverviewSource;
class PercentGauge;

// The console's overview: figures, rate gauges, counts, recent alarms and
// quick entries. Loads when shown (at most every 30 s) and on refresh.
class SystemHomeView : public QWidget
{
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &path)>;

    SystemHomeView(std::unique_ptr<OverviewSource> source, const Clock &clock, Navigate navigate,
                   QWidget *parent = nullptr);
    ~SystemHomeView() override;

    OverviewLoader &loader() { return *m_loader; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Figure
    {
        QLabel *caption;
        QLabel *value;
        QLabel *detail;
    };
    QWidget *card(const QString &objectName, QVBoxLayout **body);
    Figure addFigure(QGridLayout *grid, int column);
    void retranslate();
    void showFigures();
    void showRecent();

    // Must stay declared before m_loader, which is constructed from the object held here.
    std::unique_ptr<OverviewSource> m_source;
    OverviewLoader *m_loader;
    Navigate m_navigate;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_refresh;
    Figure m_projects, m_devices, m_alarms, m_storage;
    QLabel *m_gaugesTitle;
    PercentGauge *m_online;
    PercentGauge *m_offline;
    PercentGauge *m_activeAlarms;
    QLabel *m_countsTitle;
    // Captions in the even columns, values in the odd ones; rows follow the table in the source
    // file.
    QGridLayout *m_counts;
    QLabel *m_recentTitle;
    QVBoxLayout *m_recentRows;
    QLabel *m_quickTitle;
    // Filled once in the constructor; the keys stay, the texts change with the language.
    std::vector<std::pair<QPushButton *, QString>> m_quick; // button, its title key
};

} // namespace velmora
