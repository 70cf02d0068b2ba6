#pragma once

#include "api/rest/api_catalogue.h"
#include "console/rest_gateway.h"

#include <QJsonDocument>
#include <QPointer>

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
        QPointer<QObject> context;
        Done done;
        bool answered = false;

        // The request as the client would send it.
        ApiRequest request() const
        {
            const int dot = int(operation.indexOf(u'.'));
            const CatalogueOperation *op =
                ApiCatalogue::builtIn().find(operation.left(dot), operation.mid(dot + 1));
            return op ? ApiCatalogue::buildRequest(*op, args).value() : ApiRequest{};
        }
        QString query(const QString &name) const
        {
            for (const auto &q : args.query) {
                if (q.first == name)
                    return q.second;
            }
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
    Call *last(const QString &operation)
    {
        auto found = of(operation);
        return found.empty() ? nullptr : found.back();
    }

    static void answer(Call *call, const RestReply &reply)
    {
        ASSERT_NE(call, nullptr);
        call->answered = true;
        if (call->context)
            call->done(reply);
    }
    static void ok(Call *call, const char *json)
    {
        RestReply reply;
        reply.ok = true;
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        reply.body = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        answer(call, reply);
    }
    static void fail(Call *call, const QString &message, bool offline = false, const char *details = nullptr)
    {
        RestReply reply;
        reply.message = message;
        reply.offline = offline;
        if (details)
            reply.details = QJsonDocument::fromJson(details).array();
        answer(call, reply);
    }
};

} // namespace velmora::testing
