/*
 * Lets tests drive code that sends HTTP requests without a network. send() either answers at once
 * from autoReply or queues the request with its callback, and the test later completes queued
 * requests in sending order. sent counts both kinds, so it keeps growing while pending shrinks.
 */
#pragma once

#include "data/sources/data_http_client.h"

#include <QJsonDocument>

#include <deque>

namespace velmora::testing {

// Keeps every request open until the test answers it.
class FakeHttpClient : public data::DataHttpClient
{
public:
    struct Pending
    {
        data::DataHttpRequest request;
        std::function<void(const data::DataHttpReply &)> done;
    };

    void send(const data::DataHttpRequest &request, std::function<void(const data::DataHttpReply &)> done) override
    {
        ++sent;
        // A set autoReply runs the callback inside send(), before the caller gets control back.
        if (autoReply) {
            done(*autoReply);
            return;
        }
        pending.push_back({request, std::move(done)});
    }

    // Answers the oldest open request.
    void reply(int status, const QByteArray &body)
    {
        // The queue must not be empty here. The entry is removed before its callback runs, because
        // the callback may send again and append to the same queue.
        Pending next = std::move(pending.front());
        pending.pop_front();
        next.done(data::DataHttpReply{
            true, status, status == 200 ? QStringLiteral("OK") : QStringLiteral("Error"), body, {}});
    }
    void failNetwork()
    {
        Pending next = std::move(pending.front());
        pending.pop_front();
        next.done(data::DataHttpReply{false, 0, {}, {}, QStringLiteral("Connection refused")});
    }

    static data::DataHttpReply ok(const QByteArray &body) { return {true, 200, QStringLiteral("OK"), body, {}}; }
    static data::DataHttpReply refused() { return {false, 0, {}, {}, QStringLiteral("Connection refused")}; }

    std::deque<Pending> pending;
    std::optional<data::DataHttpReply> autoReply;
    int sent = 0;
};

} // namespace velmora::testing
