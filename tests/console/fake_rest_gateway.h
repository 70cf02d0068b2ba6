/*
 * Replaces the console's gateway in tests: call() sends nothing and just stores the request with
 * its callback. The test picks a stored request with last() or of() and completes it through ok()
 * or fail(), which both end in answer(), so replies can be delayed or reordered at will. The
 * helpers after the class set the English texts, write out a query and build a project context on
 * a fake server of its own.
 */
#pragma once

#include "api/rest/api_catalogue.h"
#include "console/projects/project_context.h"
#include "console/rest_gateway.h"
#include "core/i18n/message_catalog.h"

#include <QJsonDocument>
#include <QPointer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace velmora::testing {

// Records every console request and lets the test answer it by hand.
class FakeRestGateway : public RestGateway
{
public:
    struct Call
    {
        QString operation; // "group.name"
        OperationArgs args;
        // Turns null when the object is destroyed, which lets answer() drop a callback whose
        // receiver is gone.
        QPointer<QObject> context;
        Done done;
        bool answered = false;

        // The request as the client would send it.
        ApiRequest request() const
        {
            // For "pluginApi.getSchema" the dot is at 9: left(9) gives the group "pluginApi" and
            // mid(10) the name "getSchema".
            const int dot = int(operation.indexOf(u'.'));
            const CatalogueOperation *op =
                ApiCatalogue::builtIn().find(operation.left(dot), operation.mid(dot + 1));
            // An operation the catalogue does not know gives an empty request, so a comparison of
            // paths fails instead of a null pointer being read.
            return op ? ApiCatalogue::buildRequest(*op, args).value() : ApiRequest{};
        }
        QString query(const QString &name) const
        {
            for (const auto &q : args.query) {
                if (q.first == name)
                    return q.second;
            }
            // A marker instead of an empty string, so that a parameter sent empty can be told from
            // one not sent.
            return QStringLiteral("<absent>");
        }
        QJsonObject body() const { return args.json.toObject(); }
    };

    std::deque<Call> calls; // a deque keeps addresses while answers send new requests

    void call(OperationId operation, const OperationArgs &args, QObject *context, Done done) override
    {
        calls.push_back({QString::fromLatin1(operation.group) + u'.' + QString::fromLatin1(operation.name), args,
                         context, std::move(done)});
    }

    // The calls of one operation, in order.
    std::vector<Call *> of(const QString &operation)
    {
        std::vector<Call *> found;
        for (Call &c : calls) {
            if (c.operation == operation)
                found.push_back(&c);
        }
        return found;
    }
    // Null means that the operation was not called, which tests also use to show that nothing was
    // sent.
    Call *last(const QString &operation)
    {
        auto found = of(operation);
        return found.empty() ? nullptr : found.back();
    }

    static void answer(Call *call, const RestReply &reply)
    {
        // This leaves just answer(): the test is marked as failed but its body goes on.
        ASSERT_NE(call, nullptr);
        call->answered = true;
        // Without a living context the call still counts as answered, but its callback does not
        // run.
        if (call->context)
            call->done(reply);
    }
    static void ok(Call *call, const char *json)
    {
        RestReply reply;
        reply.ok = true;
        // The whole document becomes the body, with its "data" envelope if there is one. Text that
        // does not parse gives an empty object.
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        reply.body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        answer(call, reply);
    }
    static void fail(Call *call, const QString &message, bool offline = false, const char *details = nullptr,
                     const char *code = nullptr)
    {
        RestReply reply;
        reply.message = message;
        // A null code becomes a null string, so callers may leave it out.
        reply.code = QString::fromLatin1(code);
        reply.offline = offline;
        if (details)
            reply.details = QJsonDocument::fromJson(details).array();
        answer(call, reply);
    }
};

// The console's texts in English, as the assertions spell them.
inline void useEnglish()
{
    // The catalogue is one shared instance, so the locale stays set for tests that run later in
    // the same process.
    MessageCatalog::instance().loadBuiltinTables();
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
}

// A request's query as "a=1&b=2".
inline QString queryText(const ApiRequest &request)
{
    QUrlQuery query;
    for (const auto &q : request.query)
        query.addQueryItem(q.first, q.second);
    return query.toString();
}

// A window's project context answering from its own fake server.
struct FakeProjectContext
{
    FakeProjectContext()
    {
        auto owned = std::make_unique<FakeRestGateway>();
        // Taken before the move, after which the context owns the gateway; the pointer must not
        // outlive it.
        server = owned.get();
        context = std::make_unique<ProjectContext>(std::move(owned));
    }
    FakeRestGateway *server = nullptr;
    std::unique_ptr<ProjectContext> context;
};

} // namespace velmora::testing
