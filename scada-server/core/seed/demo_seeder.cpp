#include "scada-server/core/seed/demo_seeder.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUuid>

namespace velmora::server {

namespace {
QJsonObject graphic(const QString &type, const QString &name, int x, int y, int w, int h,
                    const QJsonObject &customProps, int zIndex, qint64 now)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QJsonObject config{{QStringLiteral("id"), id},
                             {QStringLiteral("type"), type},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("geometry"), QJsonObject{{QStringLiteral("x"), x},
                                                                      {QStringLiteral("y"), y},
                                                                      {QStringLiteral("width"), w},
                                                                      {QStringLiteral("height"), h},
                                                                      {QStringLiteral("rotation"), 0},
                                                                      {QStringLiteral("scale"), 1}}},
                             {QStringLiteral("style"), QJsonObject()},
                             {QStringLiteral("isGroup"), false},
                             {QStringLiteral("groupId"), QJsonValue()},
                             {QStringLiteral("groupMembers"), QJsonArray()},
                             {QStringLiteral("customProps"), customProps},
                             {QStringLiteral("locked"), false},
                             {QStringLiteral("visible"), true},
                             {QStringLiteral("disabled"), false},
                             {QStringLiteral("zIndex"), zIndex},
                             {QStringLiteral("createdAt"), now},
                             {QStringLiteral("updatedAt"), now}};
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("version"), QStringLiteral("0.1.0")},
            {QStringLiteral("config"), config}};
}

QJsonObject page(const QString &name, qint64 idTime, const QString &background, const QJsonArray &graphics)
{
    return {{QStringLiteral("id"), QStringLiteral("page-%1").arg(idTime)},
            {QStringLiteral("name"), name},
            {QStringLiteral("width"), 1920},
            {QStringLiteral("height"), 1080},
            {QStringLiteral("scale"), 100},
            {QStringLiteral("fitMode"), QStringLiteral("auto")},
            {QStringLiteral("backgroundColor"), background},
            {QStringLiteral("themeColors"), QJsonObject{{QStringLiteral("primary"), QStringLiteral("#409EFF")},
                                                        {QStringLiteral("secondary"), QStringLiteral("#606266")},
                                                        {QStringLiteral("success"), QStringLiteral("#67C23A")},
                                                        {QStringLiteral("warning"), QStringLiteral("#E6A23C")},
                                                        {QStringLiteral("error"), QStringLiteral("#F56C6C")}}},
            {QStringLiteral("layout"),
             QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                         {QStringLiteral("type"), QStringLiteral("free")},
                         {QStringLiteral("properties"), QJsonObject()}}},
            {QStringLiteral("graphics"), graphics},
            {QStringLiteral("groups"), QJsonArray()},
            {QStringLiteral("timers"), QJsonArray()},
            {QStringLiteral("guideLines"), QJsonArray()}};
}

// Demo pages have a fixed dark background, so their texts stay light in every theme
// (a colour that no theme ever used as its text colour, so it never follows the theme).
QJsonObject label(const QString &text, int fontSize)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("fontSize"), fontSize},
            {QStringLiteral("textColor"), QStringLiteral("#EEF2F6FF")}};
}
} // namespace

DemoSeeder::DemoSeeder(Database &db, ProjectRepository &projects, PageRepository &pages, AccessSeeder &access,
                       Clock clock) :
    m_db(db),
    m_projects(projects),
    m_pages(pages),
    m_access(access),
    m_clock(std::move(clock))
{
}

QJsonArray DemoSeeder::demoPages(qint64 now)
{
    const QJsonObject tank{{QStringLiteral("shapeType"), QStringLiteral("rectangle")},
                           {QStringLiteral("fillColor"), QStringLiteral("#1E88E5FF")},
                           {QStringLiteral("fillOpacity"), 0.8},
                           {QStringLiteral("borderColor"), QStringLiteral("@token:border")}};
    const QJsonObject pump{{QStringLiteral("shapeType"), QStringLiteral("circle")},
                           {QStringLiteral("fillColor"), QStringLiteral("#43A047FF")},
                           {QStringLiteral("fillOpacity"), 1}};
    const QJsonObject start{{QStringLiteral("text"), QStringLiteral("Start pump")},
                            {QStringLiteral("backgroundColor"), QStringLiteral("@token:primary")},
                            {QStringLiteral("fontColor"), QStringLiteral("#FFFFFFFF")},
                            {QStringLiteral("borderRadius"), 4},
                            {QStringLiteral("targetType"), QStringLiteral("none")}};
    const QJsonObject stop{{QStringLiteral("type"), QStringLiteral("error")},
                           {QStringLiteral("size"), QStringLiteral("medium")},
                           {QStringLiteral("text"), QStringLiteral("Stop")},
                           {QStringLiteral("round"), true}};
    const QJsonObject note{{QStringLiteral("text"), QStringLiteral("Shift notes")},
                           {QStringLiteral("placeholder"), QStringLiteral("Type here")},
                           {QStringLiteral("multiline"), true},
                           {QStringLiteral("readOnly"), false}};
    const QJsonObject logo{{QStringLiteral("src"), QString()},
                           {QStringLiteral("alt"), QStringLiteral("Plant logo")},
                           {QStringLiteral("imageFit"), QStringLiteral("contain")}};
    QJsonArray pages;
    pages.append(page(QStringLiteral("Overview"), now, QStringLiteral("#1e1e2e"),
                      {graphic(QStringLiteral("label"), QStringLiteral("Title"), 80, 40, 600, 60,
                               label(QStringLiteral("Water treatment plant"), 36), 1, now),
                       graphic(QStringLiteral("shape"), QStringLiteral("Tank 1"), 120, 200, 240, 360, tank, 2, now),
                       graphic(QStringLiteral("shape"), QStringLiteral("Pump 1"), 480, 420, 120, 120, pump, 3, now),
                       graphic(QStringLiteral("button"), QStringLiteral("Start"), 460, 600, 160, 48, start, 4, now),
                       graphic(QStringLiteral("naive-button"), QStringLiteral("Stop"), 640, 600, 120, 48, stop, 5, now),
                       graphic(QStringLiteral("image"), QStringLiteral("Logo"), 1700, 40, 160, 80, logo, 6, now)}));
    pages.append(page(QStringLiteral("Shift log"), now + 1, QStringLiteral("#1e1e2e"),
                      {graphic(QStringLiteral("label"), QStringLiteral("Heading"), 80, 40, 400, 50,
                               label(QStringLiteral("Shift log"), 28), 1, now),
                       graphic(QStringLiteral("textbox"), QStringLiteral("Notes"), 80, 120, 800, 400, note, 2, now)}));
    return pages;
}

Status DemoSeeder::seed(const QString &dataDir, const QString &demoPassword)
{
    if (m_db.setting(QStringLiteral("demo.seeded")).toBool())
        return {};
    const qint64 now = m_clock();
    const QString projectId = QString::fromLatin1(PROJECT_ID);
    if (!m_projects.get(projectId)) {
        Outcome<QJsonObject> made = m_projects.create(
            {{QStringLiteral("projectId"), projectId},
             {QStringLiteral("name"), QStringLiteral("Demo plant")},
             {QStringLiteral("description"), QStringLiteral("Sample project")}});
        if (!made)
            return Status::failure(made.error().message);
    }
    const QJsonArray pages = demoPages(now);
    const QJsonArray pumps{page(QStringLiteral("Pump station A"), now + 2, QStringLiteral("#102030"),
                                {graphic(QStringLiteral("shape"), QStringLiteral("Pump A"), 300, 300, 160, 160,
                                         {{QStringLiteral("shapeType"), QStringLiteral("circle")},
                                          {QStringLiteral("fillColor"), QStringLiteral("#43A047FF")}},
                                         1, now)}),
                           page(QStringLiteral("Pump station B"), now + 3, QStringLiteral("#102030"),
                                {graphic(QStringLiteral("label"), QStringLiteral("Status"), 200, 200, 300, 40,
                                         label(QStringLiteral("Pump B: standby"), 20), 1, now)})};
    const QJsonArray reports{page(QStringLiteral("Daily summary"), now + 4, QStringLiteral("#1e1e2e"),
                                  {graphic(QStringLiteral("label"), QStringLiteral("Summary"), 80, 60, 500, 40,
                                           label(QStringLiteral("Daily production summary"), 24), 1, now)})};
    for (const auto &[group, list] : {std::pair{QString(), pages}, std::pair{QStringLiteral("Pumps"), pumps},
                                      std::pair{QStringLiteral("Reports"), reports}}) {
        if (Outcome<void> saved = m_pages.save(projectId, group, list); !saved)
            return Status::failure(saved.error().message);
    }
    m_projects.setDefaultProject(projectId);

    const QString password = demoPassword.isEmpty() ? QString::fromLatin1(DEFAULT_PASSWORD) : demoPassword;
    if (Status user = m_access.ensureUser(QStringLiteral("demo"), password, QStringLiteral("user"),
                                          QStringLiteral("Demo engineer"));
        !user)
        return user;
    QSaveFile file(dataDir + QStringLiteral("/demo-account.json"));
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("cannot write demo-account.json"));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("username"), QStringLiteral("demo")},
                                         {QStringLiteral("password"), password}})
                   .toJson());
    if (!file.commit())
        return Status::failure(QStringLiteral("cannot write demo-account.json"));
    return m_db.setSetting(QStringLiteral("demo.seeded"), true);
}

} // namespace velmora::server
