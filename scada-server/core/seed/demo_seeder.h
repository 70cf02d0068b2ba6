#pragma once

#include "core/base/result.h"
#include "scada-server/core/pages/page_repository.h"
#include "scada-server/core/pages/project_repository.h"
#include "scada-server/core/seed/access_seeder.h"

namespace velmora::server {
struct DeviceStore;
}

namespace velmora::server {

// The --demo data set, loaded once: project "demo" with pages in folders built
// from the basic graphic types, and the account "demo" whose credentials are
// written to <dataDir>/demo-account.json (mode 0600) for the log-in hint.
class DemoSeeder
{
public:
    static constexpr const char *PROJECT_ID = "demo";
    static constexpr const char *DEFAULT_PASSWORD = "velmora-demo";

    DemoSeeder(Database &db, ProjectRepository &projects, PageRepository &pages, DeviceStore &devices,
               AccessSeeder &access, Clock clock);

    // Does nothing when the demo was loaded before; demo data of an older start without
    // devices gets the demo devices.
    Status seed(const QString &dataDir, const QString &demoPassword);

    static QJsonArray demoPages(qint64 nowMs);

    // For benchmarks: the page "Bench" (replaced on each call) with `fields`
    // labels, label i following the simulated tag benchTagId(i).
    static constexpr const char *BENCH_PAGE = "Bench";
    static QString benchTagId(int index) { return QStringLiteral("bench.%1").arg(index); }
    static QJsonObject benchPage(qint64 nowMs, int fields);
    Status seedBenchPage(int fields);

private:
    Status seedOnce(const QString &dataDir, const QString &demoPassword);

    Database &m_db;
    ProjectRepository &m_projects;
    PageRepository &m_pages;
    DeviceStore &m_devices;
    AccessSeeder &m_access;
    Clock m_clock;
};

} // namespace velmora::server
