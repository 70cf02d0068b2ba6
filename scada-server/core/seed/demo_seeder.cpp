/*
 * Builds the demo project's pages as JSON from the demo_parts helpers and loads them, the demo
 * account and the demo devices into the repositories. A binding or script reaches a graphic by its
 * id, so the ids given to graphics must match those in the tag fields and the timer script. The
 * static page builders take the time as an argument and touch no repository; seed() and
 * seedBenchPage() read the clock and save. seed() runs two stages, each closed by its own flag in
 * the settings table, and a flag is written after the stage's work has succeeded, so a failed
 * stage is tried again at the next call.
 */
#include "scada-server/core/seed/demo_seeder.h"

#include "scada-server/core/seed/demo_devices.h"
#include "scada-server/core/seed/demo_gallery.h"
#include "scada-server/core/seed/demo_page_parts.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace velmora::server {

using namespace demo_parts;

namespace {
// Source id shared by the Overview and the gallery page; the bench page uses an id of its own.
const QString TAG_SOURCE = QStringLiteral("plant-tags");

// A click handler whose one action writes `value` to `tagId` once the operator confirms.
QJsonObject writeOnClick(const QString &id, const QString &tagId, bool value, const QString &question)
{
    // The action id is derived from the handler id, so "overview-start-click" gives
    // "overview-start-click-write". Handlers with distinct ids therefore get distinct action ids
    // too.
    const QJsonObject action{{QStringLiteral("id"), QString(id + QStringLiteral("-write"))},
                             {QStringLiteral("actionType"), QStringLiteral("script")},
                             {QStringLiteral("target"), QStringLiteral("writeTag")},
                             {QStringLiteral("value"),
                              QJsonObject{{QStringLiteral("tagId"), tagId}, {QStringLiteral("value"), value}}},
                             {QStringLiteral("conditions"), QJsonArray()},
                             {QStringLiteral("confirm"), true},
                             {QStringLiteral("confirmMessage"), question}};
    // The id appears twice: as a member here and as the key under eventHandlers below. Both come
    // from the one parameter, so they can't drift apart.
    const QJsonObject handler{{QStringLiteral("id"), id},
                              {QStringLiteral("eventType"), QStringLiteral("click")},
                              {QStringLiteral("actions"), QJsonArray{action}}};
    return {{QStringLiteral("eventHandlers"), QJsonObject{{id, handler}}},
            {QStringLiteral("type"), QString()},
            {QStringLiteral("payload"), QJsonObject()}};
}

// A switch tag shown as words: a value map whose threshold bands give the label's text.
QJsonObject onOffText(const QString &tagId)
{
    // The "color" member carries the words to show, not a color, because the map's target below is
    // "text".
    const auto band = [](double min, double max, const QString &text) {
        return QJsonObject{{QStringLiteral("min"), min}, {QStringLiteral("max"), max}, {QStringLiteral("color"), text}};
    };
    // The bands lie around 0 and 1, the two numeric forms of a switch: 0 falls in 0 to 0.5 and
    // gives "Off", 1 falls in the middle of 0.5 to 1.5 and gives "On". The shared edge at 0.5 is a
    // value that neither state has.
    return {{QStringLiteral("tagId"), tagId},
            {QStringLiteral("target"), QStringLiteral("text")},
            {QStringLiteral("type"), QStringLiteral("threshold")},
            {QStringLiteral("priority"), 0},
            {QStringLiteral("thresholds"),
             QJsonArray{band(0, 0.5, QStringLiteral("Off")), band(0.5, 1.5, QStringLiteral("On"))}}};
}

// Builds the value for a graphic's "animation" config member; withConfig() puts it in place. It
// starts without delay, and `seconds` may be a fraction, such as 0.8 for the title.
QJsonObject animation(const QString &type, double seconds, const QString &easing)
{
    return {{QStringLiteral("enabled"), true},     {QStringLiteral("type"), type},
            {QStringLiteral("duration"), seconds}, {QStringLiteral("delay"), 0},
            {QStringLiteral("easing"), easing},    {QStringLiteral("properties"), QJsonObject()}};
}

// The Overview runs as a small plant: values of the simulated devices, an
// entering title, a swinging impeller, a clock timer and confirmed pump writes.
QJsonObject overviewPage(qint64 now)
{
    // The tank shows its level as it rises and falls.
    const QJsonObject tank{{QStringLiteral("orientation"), QStringLiteral("vertical")},
                           {QStringLiteral("unit"), QStringLiteral("%")},
                           {QStringLiteral("decimalPlaces"), 1},
                           {QStringLiteral("progressColor"), QStringLiteral("#1E88E5FF")},
                           {QStringLiteral("fontSize"), 20}};
    // Pump and impeller are separate graphics that must share a centre: the circle at 480,420 with
    // size 120 x 120 and the bar at 530,430 with size 20 x 100 both centre on 540,480. Moving one
    // means moving the other.
    const QJsonObject pump{{QStringLiteral("shapeType"), QStringLiteral("circle")},
                           {QStringLiteral("fillColor"), QStringLiteral("#43A047FF")},
                           {QStringLiteral("fillOpacity"), 1}};
    const QJsonObject impeller{{QStringLiteral("shapeType"), QStringLiteral("rectangle")},
                               {QStringLiteral("fillColor"), QStringLiteral("#EEF2F6FF")},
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
    const QJsonObject logo{{QStringLiteral("src"), QString()},
                           {QStringLiteral("alt"), QStringLiteral("Plant logo")},
                           {QStringLiteral("imageFit"), QStringLiteral("contain")}};
    // The value() calls below pick from this list by position, so a new entry belongs at the end
    // or the indexes must be adapted. Entry 1 has no value() call: it binds the tank graphic
    // itself, which follows the same tag as the label in entry 0. Each graphicId here must equal
    // the id of a graphic on the page.
    const QList<TagField> fields{
        {QStringLiteral("overview-tank-level"), QStringLiteral("Tank 1 level"), QStringLiteral("label"),
         QStringLiteral("tank1.level"), QStringLiteral("Level"), QStringLiteral("float")},
        {QStringLiteral("overview-tank"), QStringLiteral("Tank 1"), QStringLiteral("tag-progress"),
         QStringLiteral("tank1.level"), QStringLiteral("Level"), QStringLiteral("float")},
        {QStringLiteral("overview-pump-state"), QStringLiteral("Pump 1 running"), QStringLiteral("label"),
         QStringLiteral("pump1.running"), QStringLiteral("Running"), QStringLiteral("bool")},
        {QStringLiteral("overview-run-command"), QStringLiteral("Pump 1 run command"), QStringLiteral("label"),
         QStringLiteral("pump1.run"), QStringLiteral("Run command"), QStringLiteral("bool")},
        {QStringLiteral("overview-flow"), QStringLiteral("Pump 1 flow"), QStringLiteral("label"),
         QStringLiteral("pump1.flow"), QStringLiteral("Flow"), QStringLiteral("float")},
        {QStringLiteral("overview-pressure"), QStringLiteral("Pump 1 pressure"), QStringLiteral("label"),
         QStringLiteral("pump1.pressure"), QStringLiteral("Outlet pressure"), QStringLiteral("float")},
    };
    // The text doubles as the graphic's name. No id is passed, so graphic() makes a unique one;
    // that is enough because no binding refers to a caption.
    const auto caption = [now](const QString &text, Box box, int z) {
        return graphic(QStringLiteral("label"), text, box, label(text, 18), z, now);
    };
    // The label takes its id from the field, which is what lets the tag binding find it.
    const auto value = [now](const TagField &field, Box box, int z) {
        // The dashes are shown until the binding writes a first value.
        QJsonObject props = label(QStringLiteral("--"), 24);
        // A bool goes through the Off/On map; the other fields used here are floats and get one
        // decimal place.
        if (field.dataType == QLatin1String("bool"))
            props.insert(QStringLiteral("valueMap"), QJsonArray{onOffText(field.tagId)});
        else
            props.insert(QStringLiteral("decimalPlaces"), 1);
        return graphic(QStringLiteral("label"), field.graphicName, box, props, z, now, field.graphicId);
    };
    // The z-indexes run from 1 to 18 in list order, with the impeller at 4, one above the pump
    // body at 3. Start and Stop write true and false to the same tag, pump1.run, while the "Pump 1
    // running" label follows pump1.running, so command and feedback stay separate on the page.
    QJsonArray graphics{
        withConfig(graphic(QStringLiteral("label"), QStringLiteral("Title"), {80, 40, 600, 60},
                           label(QStringLiteral("Water treatment plant"), 36), 1, now,
                           QStringLiteral("overview-title")),
                   QStringLiteral("animation"),
                   animation(QStringLiteral("slide-down-in"), 0.8, QStringLiteral("ease-out"))),
        graphic(QStringLiteral("tag-progress"), QStringLiteral("Tank 1"), {120, 200, 240, 360}, tank, 2, now,
                QStringLiteral("overview-tank")),
        graphic(QStringLiteral("shape"), QStringLiteral("Pump 1"), {480, 420, 120, 120}, pump, 3, now,
                QStringLiteral("overview-pump")),
        withConfig(graphic(QStringLiteral("shape"), QStringLiteral("Pump 1 impeller"), {530, 430, 20, 100}, impeller, 4,
                           now, QStringLiteral("overview-impeller")),
                   QStringLiteral("animation"),
                   animation(QStringLiteral("loop-fan-swing-alt"), 1.2, QStringLiteral("linear"))),
        withConfig(graphic(QStringLiteral("button"), QStringLiteral("Start"), {460, 600, 160, 48}, start, 5, now,
                           QStringLiteral("overview-start")),
                   QStringLiteral("events"),
                   writeOnClick(QStringLiteral("overview-start-click"), QStringLiteral("pump1.run"), true,
                                QStringLiteral("Start pump 1?"))),
        withConfig(graphic(QStringLiteral("naive-button"), QStringLiteral("Stop"), {640, 600, 120, 48}, stop, 6, now,
                           QStringLiteral("overview-stop")),
                   QStringLiteral("events"),
                   writeOnClick(QStringLiteral("overview-stop-click"), QStringLiteral("pump1.run"), false,
                                QStringLiteral("Stop pump 1?"))),
        graphic(QStringLiteral("image"), QStringLiteral("Logo"), {1700, 40, 160, 80}, logo, 7, now,
                QStringLiteral("overview-logo")),
        caption(QStringLiteral("Tank 1 level (%)"), {120, 580, 240, 30}, 8),
        value(fields[0], {120, 610, 240, 40}, 9),
        caption(QStringLiteral("Pump 1 running"), {840, 200, 300, 30}, 10),
        value(fields[2], {840, 230, 300, 40}, 11),
        caption(QStringLiteral("Run command"), {840, 290, 300, 30}, 12),
        value(fields[3], {840, 320, 300, 40}, 13),
        caption(QStringLiteral("Flow (m3/h)"), {840, 380, 300, 30}, 14),
        value(fields[4], {840, 410, 300, 40}, 15),
        caption(QStringLiteral("Outlet pressure (bar)"), {840, 470, 300, 30}, 16),
        value(fields[5], {840, 500, 300, 40}, 17),
        graphic(QStringLiteral("label"), QStringLiteral("Clock"), {1400, 980, 460, 40}, label(QStringLiteral("--"), 20),
                18, now, QStringLiteral("overview-clock")),
    };
    // The page has to exist before its bindings: page() takes no id, and tagBindings() needs the
    // one it assigned, so the id is read back from the finished object.
    QJsonObject overview = page(QStringLiteral("Overview"), now, QStringLiteral("#1e1e2e"), graphics);
    overview.insert(QStringLiteral("dataSource"),
                    tagBindings(overview.value(QStringLiteral("id")).toString(), TAG_SOURCE, fields));
    // The script addresses the clock label by the literal id 'overview-clock' and replaces the
    // text in its custom properties. Renaming that graphic means changing the script string as
    // well.
    overview.insert(QStringLiteral("timers"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("overview-clock-timer")},
                                           {QStringLiteral("name"), QStringLiteral("Clock")},
                                           {QStringLiteral("enabled"), true},
                                           {QStringLiteral("interval"), 1000},
                                           {QStringLiteral("type"), QStringLiteral("interval")},
                                           {QStringLiteral("executeCount"), 0},
                                           {QStringLiteral("script"),
                                            QStringLiteral("page.updateGraphicProperty('overview-clock', "
                                                           "'config.customProps.text', utils.formatDate());")}}});
    return overview;
}
} // namespace

// The repositories, the database and the access seeder are kept as references, so they must
// outlive the seeder. The clock is its own copy, moved into place.
DemoSeeder::DemoSeeder(Database &db, ProjectRepository &projects, PageRepository &pages, DeviceStore &devices,
                       AccessSeeder &access, Clock clock) :
    m_db(db),
    m_projects(projects),
    m_pages(pages),
    m_devices(devices),
    m_access(access),
    m_clock(std::move(clock))
{
}

// Returns the pages that seedOnce() saves outside the named groups. Needs no seeder instance, so
// the page set can be built without a database.
QJsonArray DemoSeeder::demoPages(qint64 now)
{
    const QJsonObject note{{QStringLiteral("text"), QStringLiteral("Shift notes")},
                           {QStringLiteral("placeholder"), QStringLiteral("Type here")},
                           {QStringLiteral("multiline"), true},
                           {QStringLiteral("readOnly"), false}};
    QJsonArray pages;
    pages.append(overviewPage(now));
    // page() receives now + 1 as its idTime, where the Overview has `now`. seedOnce() goes on with
    // now + 2 to now + 4 for its own pages, so a page added in either place needs an offset not
    // used yet.
    pages.append(
        page(QStringLiteral("Shift log"), now + 1, QStringLiteral("#1e1e2e"),
             {graphic(QStringLiteral("label"), QStringLiteral("Heading"), {80, 40, 400, 50},
                      label(QStringLiteral("Shift log"), 28), 1, now),
              graphic(QStringLiteral("textbox"), QStringLiteral("Notes"), {80, 120, 800, 400}, note, 2, now)}));
    pages.append(DemoGallery::page(now, TAG_SOURCE));
    return pages;
}

// Lays the labels out row by row and binds label i to benchTagId(i). With `fields` at zero or
// below the loop doesn't run, which leaves a page without graphics and an empty field list.
QJsonObject DemoSeeder::benchPage(qint64 now, int fields)
{
    // 40 columns of 48 pixels fill the 1920 pixel page width exactly. With rows of 24 pixels, 45
    // of them fit into the height of 1080, which makes 1800 fields; further ones are placed below
    // that.
    constexpr int COLUMNS = 40;
    QJsonArray graphics;
    QList<TagField> bound;
    for (int i = 0; i < fields; ++i) {
        const QString id = QStringLiteral("bench-field-%1").arg(i);
        const QString name = QStringLiteral("Field %1").arg(i);
        // Field 85 lands in column 5 (85 % 40) and row 2 (85 / 40), at x 240 and y 48. A label is
        // 46 x 22 in a 48 x 24 cell, which leaves a gap of 2 pixels to its neighbours.
        graphics.append(graphic(QStringLiteral("label"), name, {(i % COLUMNS) * 48, (i / COLUMNS) * 24, 46, 22},
                                label(QStringLiteral("--"), 10), i + 1, now, id));
        // Uses the same id as the graphic just added, so the binding resolves to it; the tag id
        // also serves as the tag's name.
        bound.append({id, name, QStringLiteral("label"), benchTagId(i), benchTagId(i), QStringLiteral("float")});
    }
    QJsonObject bench = page(QString::fromLatin1(BENCH_PAGE), now, QStringLiteral("#1e1e2e"), graphics);
    bench.insert(QStringLiteral("dataSource"),
                 tagBindings(bench.value(QStringLiteral("id")).toString(), QStringLiteral("bench-tags"), bound));
    return bench;
}

// Checks and sets no flag, unlike seed(): every call builds the page for the given count and saves
// it into the demo project.
Status DemoSeeder::seedBenchPage(int fields)
{
    const Outcome<void> saved = m_pages.save(QString::fromLatin1(PROJECT_ID), QString(),
                                             QJsonArray{benchPage(m_clock(), fields)});
    return saved ? Status() : Status::failure(saved.error().message);
}

// Runs the page and account stage first, since the devices belong to the project that stage
// creates.
Status DemoSeeder::seed(const QString &dataDir, const QString &demoPassword)
{
    // An earlier complete run also returns success here, so control goes on to the device stage;
    // that is how demo data seeded before devices existed gets them.
    if (Status pages = seedOnce(dataDir, demoPassword); !pages)
        return pages;
    const QString devicesKey = QStringLiteral("demo.devices.seeded");
    // With the first stage marked done, the project is not created again, so it may be absent by
    // now. The devices are then skipped as a success and the flag stays unset.
    if (m_db.setting(devicesKey).toBool() || !m_projects.get(QString::fromLatin1(PROJECT_ID)))
        return {};
    if (Status devices = DemoDevices::seed(m_devices, QString::fromLatin1(PROJECT_ID)); !devices)
        return devices;
    // Set after the devices are in, so a failure above leaves the stage open for the next start.
    return m_db.setSetting(devicesKey, true);
}

// Creates the project, pages, account and credentials file, then sets the flag. Any failure that
// returns early leaves the flag unset, and the next call goes through all the steps again, so a
// step added here must stand being repeated.
Status DemoSeeder::seedOnce(const QString &dataDir, const QString &demoPassword)
{
    if (m_db.setting(QStringLiteral("demo.seeded")).toBool())
        return {};
    // Read once, so all pages of this run are stamped from the same base and their offsets stay
    // distinct.
    const qint64 now = m_clock();
    const QString projectId = QString::fromLatin1(PROJECT_ID);
    // A project left by an interrupted run is kept; creating it a second time is avoided by this
    // check.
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
                                {graphic(QStringLiteral("shape"), QStringLiteral("Pump A"), {300, 300, 160, 160},
                                         {{QStringLiteral("shapeType"), QStringLiteral("circle")},
                                          {QStringLiteral("fillColor"), QStringLiteral("#43A047FF")}},
                                         1, now)}),
                           page(QStringLiteral("Pump station B"), now + 3, QStringLiteral("#102030"),
                                {graphic(QStringLiteral("label"), QStringLiteral("Status"), {200, 200, 300, 40},
                                         label(QStringLiteral("Pump B: standby"), 20), 1, now)})};
    const QJsonArray reports{page(QStringLiteral("Daily summary"), now + 4, QStringLiteral("#1e1e2e"),
                                  {graphic(QStringLiteral("label"), QStringLiteral("Summary"), {80, 60, 500, 40},
                                           label(QStringLiteral("Daily production summary"), 24), 1, now)})};
    // Each pair is a group name and its pages. The pairs must have the same type for the braced
    // list to compile, hence QString() and not a bare literal. The first group that can't be saved
    // ends the seeding.
    for (const auto &[group, list] : {std::pair{QString(), pages}, std::pair{QStringLiteral("Pumps"), pumps},
                                      std::pair{QStringLiteral("Reports"), reports}}) {
        if (Outcome<void> saved = m_pages.save(projectId, group, list); !saved)
            return Status::failure(saved.error().message);
    }
    m_projects.setDefaultProject(projectId);

    // Chosen once for both the account and the file below, so the log-in hint shows the password
    // that was handed to ensureUser().
    const QString password = demoPassword.isEmpty() ? QString::fromLatin1(DEFAULT_PASSWORD) : demoPassword;
    if (Status user = m_access.ensureUser(QStringLiteral("demo"), password, QStringLiteral("user"),
                                          QStringLiteral("Demo engineer"));
        !user)
        return user;
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a reader finds
    // either the old file or the complete new one.
    QSaveFile file(dataDir + QStringLiteral("/demo-account.json"));
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("cannot write demo-account.json"));
    // Restricted to the owner before the password is written, not afterwards.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("username"), QStringLiteral("demo")},
                                         {QStringLiteral("password"), password}})
                   .toJson());
    // commit() also reports an error of the write() above, which is why that call's result isn't
    // checked by itself.
    if (!file.commit())
        return Status::failure(QStringLiteral("cannot write demo-account.json"));
    // Last on purpose: from here on seedOnce() returns at its first check.
    return m_db.setSetting(QStringLiteral("demo.seeded"), true);
}

} // namespace velmora::server
