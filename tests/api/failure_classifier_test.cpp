/*
 * Pins down how a failed request is judged and how reply bodies are unwrapped. Each table row
 * becomes an ApiError and goes once through classifyFailure; the decision is compared on three
 * points: park or reject, whether to mark the connection offline, and the text the user would see.
 * The envelope tests feed envelopeData and readPagedList with wrapped and bare JSON. The inputs
 * are built in memory, so no server is needed to add a row.
 */
#include "api/net/failure_classifier.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Text that does not parse as a JSON object yields an empty object, not an error.
QJsonObject body(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

struct ClassifyCase
{
    const char *name;
    const char *method;
    int status;
    TransportFailure transport;
    RequestOptions options;
    const char *body;
    FailureDecision::Action action;
    bool offline;
    const char *shown; // "" = nothing shown
};

class ClassifyFailure : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyFailure, decidesOnce)
{
    const ClassifyCase &c = GetParam();
    ApiError e;
    e.request.method = QString::fromLatin1(c.method);
    e.request.options = c.options;
    e.status = c.status;
    e.transport = c.transport;
    e.body = body(c.body);
    const FailureDecision d = classifyFailure(e, session_messages::defaultResolver());
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.markOffline, c.offline);
    // The decision carries either literal text or a message key; literal text wins, and a key is
    // looked up in the default texts. With neither, shown stays empty, which is what the quiet
    // rows expect.
    const QString shown = d.messageText.isEmpty() && !d.messageKey.isEmpty()
                              ? session_messages::defaultText(d.messageKey)
                              : d.messageText;
    EXPECT_EQ(shown, QString::fromUtf8(c.shown));
}

using A = FailureDecision::Action;
using T = TransportFailure;
const RequestOptions kPlain{};
const RequestOptions kNoRetry{.noRetry = true};
const RequestOptions kSilent{.silent = true};
const RequestOptions kControl{.controlWrite = true};

// A request that did not reach the server is parked, read or write, unless noRetry or controlWrite
// is set. When the connection drops after sending, a GET is parked but a PATCH is rejected, since
// repeating it could apply the change twice. Timeouts are rejected without marking offline. For
// the text, a known code beats the message, and an unknown one such as ZZZ falls back to it. The
// first detail that has a message beats the top-level one: firstDetailWins passes over
// {"field":"a"} and shows "first".
INSTANTIATE_TEST_SUITE_P(
    Table, ClassifyFailure,
    ::testing::Values(
        ClassifyCase{"getNotReachedParks", "GET", 0, T::NotReached, kPlain, "{}", A::Park, true, ""},
        ClassifyCase{"postNotReachedParks", "POST", 0, T::NotReached, kPlain, "{}", A::Park, true, ""},
        ClassifyCase{"loginNotReachedFailsAtOnce", "POST", 0, T::NotReached, kNoRetry, "{}", A::Reject, true,
                     "Unable to connect to the server"},
        ClassifyCase{"controlWriteNeverParked", "POST", 0, T::NotReached, kControl, "{}", A::Reject, true,
                     "Unable to connect to the server. The control command was not sent."},
        ClassifyCase{
            "writeDroppedAfterSendIsReported", "PATCH", 0, T::DroppedAfterSend, kPlain, "{}", A::Reject, true,
            "The server did not confirm this change. It may already have been applied; check before trying again."},
        ClassifyCase{"readDroppedAfterSendParks", "GET", 0, T::DroppedAfterSend, kPlain, "{}", A::Park, true, ""},
        ClassifyCase{"readTimeoutShown", "GET", 0, T::TimedOut, kPlain, "{}", A::Reject, false, "Request timed out"},
        ClassifyCase{
            "writeTimeoutReportedNotParked", "POST", 0, T::TimedOut, kPlain, "{}", A::Reject, false,
            "The server did not confirm this change. It may already have been applied; check before trying again."},
        ClassifyCase{"write500ReportedWithServerText", "POST", 500, T::None, kPlain, R"({"message":"boom"})", A::Reject,
                     false, "boom"},
        ClassifyCase{"gateway503", "POST", 503, T::None, kPlain, "{}", A::Reject, false,
                     "Cannot reach the backend service (it may be down or on a mismatched port)"},
        ClassifyCase{"silent500Quiet", "GET", 500, T::None, kSilent, "{}", A::Reject, false, ""},
        ClassifyCase{"codeWinsOverMessage", "POST", 422, T::None, kPlain, R"({"code":"VALIDATION_001","message":"x"})",
                     A::Reject, false, "Input validation failed"},
        ClassifyCase{"firstDetailWins", "POST", 400, T::None, kPlain,
                     R"({"details":[{"field":"a"},{"message":"first"}],"message":"second"})", A::Reject, false,
                     "first"},
        ClassifyCase{"unknownCodeFallsBackToMessage", "GET", 409, T::None, kPlain,
                     R"({"code":"ZZZ","message":"<b>bold</b>"})", A::Reject, false, "<b>bold</b>"},
        ClassifyCase{"emptyBodyUnknown", "GET", 400, T::None, kPlain, "", A::Reject, false, "Unknown error"},
        ClassifyCase{"silent404Quiet", "GET", 404, T::None, kSilent, "{}", A::Reject, false, ""},
        ClassifyCase{"unauthorizedQuiet", "GET", 401, T::None, kPlain, "{}", A::Reject, false, ""},
        ClassifyCase{"oddStatusUnknown", "GET", 304, T::None, kPlain, "{}", A::Reject, false, "Unknown error"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Envelope, readsDataOrFallsBackToBody)
{
    EXPECT_EQ(envelopeData(body(R"({"success":true,"data":{"a":1}})")).toObject().value(u"a").toInt(), 1);
    EXPECT_EQ(envelopeData(body(R"({"a":2})")).toObject().value(u"a").toInt(), 2);
    EXPECT_TRUE(envelopeData(QJsonArray{1, 2}).isArray());
    // The presence of the key decides, not its value: an explicit null is returned instead of the
    // whole body.
    EXPECT_TRUE(envelopeData(body(R"({"data":null})")).isNull());
}

TEST(Envelope, readsPagedLists)
{
    struct Case
    {
        const char *name;
        const char *json;
        int items, page, total, totalPages;
    };
    // In the first row 7 records at 2 per page give 4 pages. Without a pagination block the item
    // count becomes the total on page 1 of 1, so the bare list of 3 gives total 3; a body with no
    // list still reports one page with 0 items.
    const QList<Case> cases = {
        {"enveloped", R"({"data":[1,2],"pagination":{"page":2,"pageSize":2,"total":7,"totalPages":4}})", 2, 2, 7, 4},
        {"nestedInData", R"({"success":true,"data":{"data":[1],"pagination":{"page":1,"total":1,"totalPages":1}}})", 1,
         1, 1, 1},
        {"bareList", "[1,2,3]", 3, 1, 3, 1},
        {"notAList", R"({"data":{"x":1}})", 0, 1, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonDocument doc = QJsonDocument::fromJson(c.json);
        // object() of an array document is empty, so a top-level list has to be passed on as an
        // array.
        const PagedList list = readPagedList(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
        EXPECT_EQ(list.items.size(), c.items);
        EXPECT_EQ(list.page, c.page);
        EXPECT_EQ(list.total, c.total);
        EXPECT_EQ(list.totalPages, c.totalPages);
    }
}

} // namespace
} // namespace velmora
