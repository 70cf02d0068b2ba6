/*
 * Builds one document on its full chain of API client, page service, page store and event bus, for
 * tests that talk to a server address they supply. Tests start an asynchronous operation through
 * run, which waits for its answer, and then inspect the pages in the store.
 */
#pragma once

#include "support/fake_timer_service.h"
#include "support/test_http_server.h"
#include "page/mixed_page.h"

#include "core/document/project_document.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "server/net/api_client.h"
#include "server/net/secret_store.h"
#include "server/net/token_holder.h"
#include "server/rest/page_service.h"
#include "stores/page_store.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

// One editor window's document objects against a server address.
struct WindowDocument
{
    WindowDocument(const QByteArray &base, QNetworkAccessManager &network, TokenHolder *tokens,
                   const GraphicFactory &factory, const QString &projectId)
    {
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(base));
        deps.network = &network;
        deps.timers = &timers;
        // A null tokens gives this window its own holder over its own temporary directory; a
        // passed one stays the caller's.
        if (!tokens) {
            ownSecrets = std::make_unique<FileSecretStore>(secretDir.path());
            ownTokens = std::make_unique<TokenHolder>(*ownSecrets);
            tokens = ownTokens.get();
        }
        deps.tokens = tokens;
        client = std::make_unique<ApiClient>(deps);
        pages = std::make_unique<PageService>(*client, timers);
        store = std::make_unique<PageStore>(&bus, &factory);
        document = std::make_unique<ProjectDocument>(*pages, *store, projectId, &bus, &factory);
    }

    Status run(const std::function<void(ProjectDocument::Done)> &start)
    {
        std::optional<Status> result;
        start([&](const Status &s) { result = s; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Status::failure(QStringLiteral("never answered")));
    }

    // Answers the first match in store order, or null; the store keeps ownership.
    BasePage *pageNamed(const QString &name) const
    {
        for (const auto &p : store->pages())
            if (p->name() == name)
                return p.get();
        return nullptr;
    }

    // Members are destroyed bottom up, so the document goes before the store, service and client
    // it refers to, and those before the bus, timers and tokens. Keep this order.
    QTemporaryDir secretDir;
    std::unique_ptr<FileSecretStore> ownSecrets;
    std::unique_ptr<TokenHolder> ownTokens;
    FakeTimerService timers;
    EventBus bus;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<PageService> pages;
    std::unique_ptr<PageStore> store;
    std::unique_ptr<ProjectDocument> document;
};

} // namespace velmora::testing
