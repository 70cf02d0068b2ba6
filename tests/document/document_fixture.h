/*
 * Gives the document tests two things: readers for recorded HTTP requests and a complete set of
 * document objects pointed at a server. The readers turn a captured save body, multipart or plain
 * JSON, back into its page records. WindowDocument wires a client, a page service, a page store
 * and a document together in that order, since each is built from the ones before it. Its
 * asynchronous calls go through run, which waits for the callback and hands back its status.
 */
#pragma once

#include "core/base/virtual_clock.h"
#include "support/test_http_server.h"
#include "page/mixed_page.h"

#include "document/project_document.h"
#include "document/server_page_source.h"
#include "core/graphics/event_bus.h"
#include "core/graphics/graphic_factory.h"
#include "api/net/api_client.h"
#include "api/net/secret_store.h"
#include "api/net/token_holder.h"
#include "api/rest/page_service.h"
#include "stores/page_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::testing {

// The fields of a multipart/form-data body by name (file parts too).
inline QHash<QString, QByteArray> formFields(const RecordedRequest &request)
{
    QHash<QString, QByteArray> fields;
    const QByteArray type = request.headers.value("content-type");
    // Without a boundary parameter the body cannot be split, so the caller gets an empty hash and
    // no error.
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return fields;
    // Skips the nine characters of "boundary=" and adds the two dashes that precede the boundary
    // in the body: boundary=abc becomes --abc.
    QByteArray boundary = "--" + type.mid(at + 9);
    // The header may quote the boundary, but the body never carries those quotes, so they have to
    // go before searching.
    if (boundary.startsWith("--\"") || boundary.endsWith('"'))
        boundary.replace('"', "");
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        const qsizetype start = from + boundary.size() + 2; // after CRLF
        // Each part ends where the next boundary starts. The closing boundary has none after it,
        // so the search fails there and ends the loop.
        const qsizetype next = request.body.indexOf(boundary, start);
        if (next < 0)
            break;
        const QByteArray part = request.body.mid(start, next - start - 2); // drop the CRLF before the boundary
        // The first blank line separates the part's headers from its content; later blank lines
        // stay in the content.
        const qsizetype split = part.indexOf("\r\n\r\n");
        const QByteArray head = part.left(split);
        const qsizetype nameAt = head.indexOf("name=\"");
        if (split >= 0 && nameAt >= 0) {
            // The name starts six characters after the match, past name=", and runs to the next
            // quote. A repeated name replaces the earlier value.
            const qsizetype nameEnd = head.indexOf('"', nameAt + 6);
            fields.insert(QString::fromUtf8(head.mid(nameAt + 6, nameEnd - nameAt - 6)), part.mid(split + 4));
        }
        from = next;
    }
    return fields;
}

// The page records a save request carried, JSON or multipart.
inline QJsonArray savedPages(const RecordedRequest &request)
{
    if (request.headers.value("content-type").startsWith("multipart/"))
        return QJsonDocument::fromJson(formFields(request).value(QStringLiteral("pagesJson"))).array();
    return request.json().toObject().value(QStringLiteral("pages")).toArray();
}

// One editor window's document objects against a server address.
struct WindowDocument
{
    WindowDocument(const QByteArray &base, QNetworkAccessManager &network, TokenHolder *tokens,
                   const GraphicFactory &factory, const QString &projectId)
    {
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(base));
        deps.network = &network;
        deps.clock = &clock;
        // Passing null for tokens gives the window its own holder over a temporary secret
        // directory; a caller that passes a holder keeps ownership and must let it outlive the
        // window.
        if (!tokens) {
            ownSecrets = std::make_unique<FileSecretStore>(secretDir.path());
            ownTokens = std::make_unique<TokenHolder>(*ownSecrets);
            tokens = ownTokens.get();
        }
        deps.tokens = tokens;
        client = std::make_unique<ApiClient>(deps);
        pages = std::make_unique<PageService>(*client, clock);
        store = std::make_unique<PageStore>(&bus, factory);
        document = std::make_unique<ProjectDocument>(std::make_unique<ServerPageSource>(*pages, projectId), *store,
                                                     &bus, factory);
    }

    Status run(const std::function<void(ProjectDocument::Done)> &start)
    {
        // The callback may answer at once or later from the event loop; both end here. If the wait
        // runs out, the test records a failure and the caller gets a failed status instead of
        // reading an empty optional.
        std::optional<Status> result;
        start([&](const Status &s) { result = s; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Status::failure(QStringLiteral("never answered")));
    }

    BasePage *pageNamed(const QString &name) const
    {
        for (const auto &p : store->pages())
            if (p->name() == name)
                return p.get();
        return nullptr;
    }

    // Declaration order matters: members are destroyed in reverse, so the document goes first,
    // then the store, service and client it was built on, and the secret directory last.
    QTemporaryDir secretDir;
    std::unique_ptr<FileSecretStore> ownSecrets;
    std::unique_ptr<TokenHolder> ownTokens;
    VirtualClock clock;
    EventBus bus;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<PageService> pages;
    std::unique_ptr<PageStore> store;
    std::unique_ptr<ProjectDocument> document;
};

} // namespace velmora::testing
