/*
 * Gives tests a working EditorWorkspace over a local HTTP server with canned replies, so that
 * document, page and selection code runs without a real backend. SetUp chains the server address,
 * token holder, ApiClient and PageService together and then opens project p1. Requests come back
 * to one handler that answers from pageNames and saveStatus. Questions to the user go to
 * ScriptedDialogs, which returns preset answers at once. Tests set those members before the step
 * that reads them, and call openWorkspace again to start over with the same settings.
 */
#pragma once

#include "page/mixed_page.h"
#include "core/base/virtual_clock.h"
#include "support/test_http_server.h"

#include "document/project_document.h"
#include "core/storage/local_store.h"
#include "core/graphics/event_bus.h"
#include "core/page/base_page.h"
#include "editor/workspace/dialog_service.h"
#include "document/templates/page_template_store.h"
#include "document/editor_session.h"
#include "editor/workspace/editor_workspace.h"
#include "stores/selection_store.h"
#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"
#include "api/rest/page_service.h"
#include "stores/config_store.h"
#include "stores/page_store.h"
#include "core/i18n/message_catalog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

// Answers the editor's questions from a script and records them.
class ScriptedDialogs final : public DialogService
{
public:
    // Returns without waiting, so a test must set saveChoice before the action that asks. The
    // title is dropped and the message kept, which lets a test check whether and how often it was
    // asked.
    SaveChoice showConfirmSave(const QString &, const QString &message) override
    {
        asked << message;
        return saveChoice;
    }
    std::optional<QString> showPrompt(const QString &, const QString &, const QString &, const QString &) override
    {
        return promptAnswer;
    }
    bool showConfirm(const QString &, const QString &message) override
    {
        confirmed << message;
        return confirmAnswer;
    }
    void showAlert(const QString &, const QString &message) override { alerts << message; }
    void showError(const QString &message) override { errors << message; }
    std::optional<QString> showIconPicker(const QString &, const QStringList &choices, const QString &) override
    {
        offeredIcons = choices;
        return iconAnswer;
    }
    std::optional<QString> chooseSaveFile(const QString &, const QString &suggestedName) override
    {
        suggestedFile = suggestedName;
        return fileAnswer;
    }
    // Shares fileAnswer with chooseSaveFile, so a test that both saves and opens must change it in
    // between.
    std::optional<QString> chooseOpenFile(const QString &) override { return fileAnswer; }
    // Chooses the template named templateNamed, if the gallery offers it.
    std::optional<PageTemplateChoice> choosePageTemplate(PageTemplateStore &store) override
    {
        // Counted before the search, so a gallery closed without a choice counts as well.
        ++galleriesShown;
        for (const QJsonObject &t : store.allTemplates()) {
            // An empty templateNamed must not match a template whose name is missing or empty;
            // with it the gallery is left without a choice.
            if (!templateNamed.isEmpty() && t.value(u"name").toString() == templateNamed)
                return PageTemplateChoice{t.value(u"id").toString(), false};
        }
        return std::nullopt;
    }

    // Cancel is the default, so a save question the test did not expect stops the action instead
    // of saving or dropping changes.
    SaveChoice saveChoice = SaveChoice::Cancel;
    // An unset answer reaches the editor as nullopt, that is, as a dialog that gave no value. The
    // same holds for the icon and file answers.
    std::optional<QString> promptAnswer;
    std::optional<QString> iconAnswer;
    std::optional<QString> fileAnswer;
    QString templateNamed;
    int galleriesShown = 0;
    QString suggestedFile;
    bool confirmAnswer = true;
    QStringList asked, confirmed, alerts, errors, offeredIcons;
};

// The editor settings in memory, as the local store would keep them.
inline std::unique_ptr<ConfigStore> memoryConfig()
{
    // Both callbacks hold this map, so it lives as long as the store and reads see earlier writes.
    // Each call makes a new map, which keeps tests apart.
    auto items = std::make_shared<QHash<QString, QString>>();
    return std::make_unique<ConfigStore>(ConfigStorage{[items](const QString &key) -> std::optional<QString> {
                                                           // A key never written gives nullopt, which the store
                                                           // can tell from a value that was saved as an empty
                                                           // string.
                                                           return items->contains(key)
                                                                      ? std::optional<QString>(items->value(key))
                                                                      : std::nullopt;
                                                       },
                                                       [items](const QString &key, const QString &value) {
                                                           items->insert(key, value);
                                                           return Status();
                                                       }});
}

// Builds the same page for any name: "A" gives id "id-A" and one rectangle r1 at (10, 20). The id
// r1 repeats on each page, so a graphic is identified by page and id together.
inline QJsonObject pageRecord(const QString &name)
{
    return {{"name", name},
            {"id", QString("id-" + name)},
            {"width", 800},
            {"height", 600},
            {"graphics",
             QJsonArray{
                 QJsonObject{{"id", "r1"}, {"type", "rect"}, {"x", 10}, {"y", 20}, {"width", 30}, {"height", 40}}}}};
}

// A workspace over a canned server whose project holds `pageNames`.
class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageCatalog::instance().loadBuiltinTables();
        registerPlainTypes(factory);
        ASSERT_TRUE(server.start());
        // The handler reads pageNames and saveStatus when a request arrives, so changing them
        // affects later requests without a restart.
        server.setHandler([this](const RecordedRequest &r) {
            // The fixed endings are tested first because the fallback takes any last path segment
            // for a page name: a request for the outline would otherwise return a page called
            // "outline".
            if (r.path.endsWith("/pages/outline")) {
                QJsonArray pages;
                for (const QString &name : pageNames)
                    pages << pageRecord(name);
                return CannedReply::json(200, QJsonObject{{"success", true},
                                                          {"rootPages", pages},
                                                          {"groups", QJsonArray{}}});
            }
            // One number drives both the HTTP status and the success flag, so setting saveStatus
            // to 500 makes the next save fail in both ways.
            if (r.path.endsWith("/pages/save"))
                return CannedReply::json(saveStatus, QJsonObject{{"success", saveStatus == 200}});
            if (r.method == "DELETE")
                return CannedReply::json(200, QJsonObject{{"code", 0}, {"data", QJsonObject{{"success", true}}}});
            // The text after the last slash becomes the record's name: a path ending in /B returns
            // page B with id "id-B".
            const QString name = QString::fromUtf8(r.path.mid(r.path.lastIndexOf('/') + 1));
            return CannedReply::json(200,
                                     QJsonObject{{"code", 0},
                                                 {"data", QJsonObject{{"success", true}, {"data", pageRecord(name)}}}});
        });
        ApiClient::Dependencies deps;
        // The address is read after start() has succeeded, since the server must be listening
        // before the client gets its URL.
        deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
        // The client gets plain pointers to the network, clock and tokens. The fixture owns them
        // and declares them before the client, so they are destroyed after it.
        deps.network = &network;
        deps.clock = &clock;
        secrets = std::make_unique<FileSecretStore>(secretDir.path());
        tokens = std::make_unique<TokenHolder>(*secrets);
        deps.tokens = tokens.get();
        client = std::make_unique<ApiClient>(deps);
        pages = std::make_unique<PageService>(*client, clock);
        openWorkspace();
    }

    void openWorkspace()
    {
        // The old workspace goes first, so two never exist side by side on the same dialogs and
        // settings. Clearing the cache then makes the new one read its pages from the server.
        workspace.reset();
        pages->clearCache();
        workspace = std::make_unique<EditorWorkspace>(ProjectSource{pages.get(), "p1"}, factory, dialogs,
                                                      environment());
        workspace->resize(1400, 900);
        workspace->open();
        // pageNames must hold at least one name, as first() requires a list that is not empty.
        const QString first = "id-" + pageNames.first();
        // A page can be in the store while its content is still unread, so both conditions are
        // needed before a test may touch its graphics.
        ASSERT_TRUE(waitUntil([&] { return workspace->store().page(first) && !workspace->document().isLazy(first); }));
        // A project opens with the current page's tab only; these tests start with every tab open.
        for (const QString &name : pageNames)
            workspace->store().reopenPage("id-" + name);
        // Set after the loop so that the first page is the current one whatever reopening the tabs
        // did.
        workspace->store().setCurrentPage(first);
    }

    // Navigation and new windows are only recorded, so tests check the requested paths. The config
    // and local store are the fixture's own and survive openWorkspace, which lets a reopened
    // workspace find what the previous one stored.
    EditorEnvironment environment()
    {
        EditorEnvironment environment;
        environment.config = config.get();
        environment.localStore = local.get();
        environment.clock = &clock;
        environment.navigate = [this](const QString &path) { navigated << path; };
        environment.openWindow = [this](const QString &path) {
            openedWindows << path;
            return Status();
        };
        return environment;
    }

    BasePage *page(const QString &name) { return workspace->store().page("id-" + name); }
    // The page must already be in the store, because its pointer is passed on unchecked.
    QStringList selectedIds(const QString &name)
    {
        return workspace->session().selections().of(page(name))->selectedGraphicIds();
    }

    void loadPage(const QString &name)
    {
        bool done = false;
        // The callback ignores the status: done means that loading ended, not that it succeeded.
        workspace->document().ensureLoaded("id-" + name, [&](const Status &) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    void waitForSaves()
    {
        ASSERT_TRUE(waitUntil([&] { return !workspace->document().isSaving(); }));
    }

    // The pages a save request carried: a JSON body, or the "pagesJson" part
    // of a form that also carries the current page's preview pictures.
    static QJsonArray savedPages(const RecordedRequest &r)
    {
        // Without this marker the body is plain JSON with the array under "pages"; in a form the
        // part's content is the array itself.
        const qsizetype part = r.body.indexOf("name=\"pagesJson\"");
        if (part < 0)
            return r.json().toObject().value("pages").toArray();
        // The part's headers end at the first blank line, and the 4 skips its "\r\n\r\n". The
        // content runs up to the "\r\n--" that opens the next boundary, so a part holding
        // [{"name":"A"}] yields exactly that text.
        const qsizetype start = r.body.indexOf("\r\n\r\n", part) + 4;
        return QJsonDocument::fromJson(r.body.mid(start, r.body.indexOf("\r\n--", start) - start)).array();
    }

    // The names of the pages each save request carried.
    QStringList savedNames() const
    {
        // Names come in request order and are not merged: a page sent in two saves is listed
        // twice.
        QStringList names;
        for (const RecordedRequest &r : server.requests())
            if (r.path.endsWith("/pages/save"))
                for (const QJsonValue &p : savedPages(r))
                    names << p.toObject().value("name").toString();
        return names;
    }

    QStringList pageNames = {"A", "B"};
    int saveStatus = 200;
    GraphicFactory factory;
    TestHttpServer server;
    QNetworkAccessManager network;
    VirtualClock clock;
    ScriptedDialogs dialogs;
    // Created with the fixture rather than in SetUp, so a derived fixture can store settings
    // before it calls the base SetUp.
    std::unique_ptr<ConfigStore> config = memoryConfig();
    QStringList navigated, openedWindows;
    // localDir has to be declared before the local store, whose initializer takes a path inside
    // it; being destroyed later, the folder also outlasts the open database.
    QTemporaryDir secretDir, localDir;
    std::unique_ptr<LocalStore> local = std::make_unique<LocalStore>(localDir.filePath("local.sqlite"));
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<TokenHolder> tokens;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<PageService> pages;
    // Declared last and so destroyed first, while the services, dialogs and settings it points to
    // still exist.
    std::unique_ptr<EditorWorkspace> workspace;
};

} // namespace velmora::testing
