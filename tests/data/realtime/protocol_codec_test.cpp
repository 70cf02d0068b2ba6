/*
 * Checks the wire formats of the realtime connection and its retry delays, mostly with tables of
 * cases. An engine packet is one type character followed by data, and several may share a payload;
 * a socket packet is the text carried in an engine message. Decoding reports malformed input
 * through a failed result, so the tests look at ok() before they take the value.
 */
#include "core/base/virtual_clock.h"
#include "protocol/engineio_packet.h"
#include "data/realtime/reconnect_backoff.h"
#include "protocol/socketio_packet.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;

namespace {

TEST(EnginePayload, SplitsOnTheRecordSeparator)
{
    struct Case
    {
        const char *name;
        QByteArray payload;
        std::vector<std::pair<char, QByteArray>> packets; // empty: refused
    };
    // The literals are split after \x1e because a hex escape takes in every hex digit that
    // follows: "\x1e4a" would be read as one character. A trailing separator leaves an empty last
    // record, and that refuses the whole payload, including the good "4a" before it.
    const std::vector<Case> cases{
        {"single", "4hello", {{'4', "hello"}}},
        {"several",
         QByteArray("2\x1e"
                    "4a\x1e"
                    "4{\"x\":1}"),
         {{'2', ""}, {'4', "a"}, {'4', "{\"x\":1}"}}},
        {"separator inside text is still a separator",
         QByteArray("4a\x1e"
                    "6"),
         {{'4', "a"}, {'6', ""}}},
        {"utf-8 kept", QByteArray("4\xe6\xb0\xb4"), {{'4', "\xe6\xb0\xb4"}}},
        {"unknown type", "9x", {}},
        {"empty record", QByteArray("4a\x1e"), {}},
        {"empty payload", "", {}},
    };
    for (const Case &c : cases) {
        auto decoded = decodeEnginePayload(c.payload);
        // An empty list marks a payload that must be refused, so there is nothing to compare after
        // that.
        if (c.packets.empty()) {
            EXPECT_FALSE(decoded.ok()) << c.name;
            continue;
        }
        ASSERT_TRUE(decoded.ok()) << c.name;
        ASSERT_EQ(decoded.value().size(), c.packets.size()) << c.name;
        for (std::size_t i = 0; i < c.packets.size(); ++i) {
            EXPECT_EQ(char(decoded.value()[i].type), c.packets[i].first) << c.name;
            EXPECT_EQ(decoded.value()[i].data, c.packets[i].second) << c.name;
        }
    }
}

TEST(EnginePayload, EncodingRespectsTheMaximumPayload)
{
    const std::vector<QByteArray> packets{"4aaaa", "4bbbb", "4cccccccccccc", "4d"};
    // The first two packets take 5 + 1 + 5 = 11 bytes with the separator, exactly the limit, and
    // share a payload. The third is over the limit by itself; it is sent alone rather than split
    // or dropped, and "4d" starts a new payload.
    const auto payloads = encodeEnginePayloads(packets, 11);
    EXPECT_EQ(payloads, (std::vector<QByteArray>{QByteArray("4aaaa\x1e"
                                                            "4bbbb"),
                                                 "4cccccccccccc", "4d"}));
}

TEST(SocketPacketCodec, DecodesEveryFormAndRefusesMalformedOnes)
{
    struct Case
    {
        const char *wire;
        bool ok;
        SocketPacketType type;
        const char *nsp;
        std::optional<qint64> id;
        const char *json;
    };
    // After the type digit come an optional namespace ending in a comma, an optional id and then
    // JSON. In "2/terminal,12[...]" that gives type 2, "/terminal" and id 12; in "37[...]" it
    // gives type 3 and id 7. Among the refused are an event whose name is missing or not a string,
    // an acknowledgement without an id, a binary packet, a connect payload that is an array and a
    // sixteen-digit id.
    const std::vector<Case> cases{
        {"0", true, SocketPacketType::Connect, "/", std::nullopt, ""},
        {"0{\"token\":\"t\"}", true, SocketPacketType::Connect, "/", std::nullopt, "{\"token\":\"t\"}"},
        {"0/terminal,{\"sid\":\"x\"}", true, SocketPacketType::Connect, "/terminal", std::nullopt, "{\"sid\":\"x\"}"},
        {"2[\"data:update\",{\"tagId\":\"A\"}]", true, SocketPacketType::Event, "/", std::nullopt,
         "[\"data:update\",{\"tagId\":\"A\"}]"},
        {"2/terminal,12[\"input\",\"ls\"]", true, SocketPacketType::Event, "/terminal", 12, "[\"input\",\"ls\"]"},
        {"37[{\"success\":true}]", true, SocketPacketType::Ack, "/", 7, "[{\"success\":true}]"},
        {"4{\"message\":\"token_expired\"}", true, SocketPacketType::ConnectError, "/", std::nullopt,
         "{\"message\":\"token_expired\"}"},
        {"1", true, SocketPacketType::Disconnect, "/", std::nullopt, ""},
        {"2[1,2]", false, {}, "", {}, ""},
        {"2[]", false, {}, "", {}, ""},
        {"3[1]", false, {}, "", {}, ""},
        {"2[\"x\",", false, {}, "", {}, ""},
        {"51-[\"bin\",{\"_placeholder\":true,\"num\":0}]", false, {}, "", {}, ""},
        {"0[1]", false, {}, "", {}, ""},
        {"21234567890123456[\"x\"]", false, {}, "", {}, ""},
        {"", false, {}, "", {}, ""},
    };
    // Accepted packets are encoded again and compared byte for byte, so the JSON in a new accepted
    // case has to be compact, with its keys in the order Qt writes them.
    for (const Case &c : cases) {
        auto decoded = decodeSocketPacket(QByteArray(c.wire));
        // ASSERT rather than EXPECT, because reading the value of a failed result below would make
        // no sense.
        ASSERT_EQ(decoded.ok(), c.ok) << c.wire;
        if (!c.ok)
            continue;
        const SocketPacket &p = decoded.value();
        EXPECT_EQ(p.type, c.type) << c.wire;
        EXPECT_EQ(p.nsp, QLatin1String(c.nsp)) << c.wire;
        EXPECT_EQ(p.id, c.id) << c.wire;
        // Round trip gives back the same bytes.
        EXPECT_EQ(encodeSocketPacket(p), QByteArray(c.wire)) << c.wire;
    }
}

TEST(ReconnectBackoff, GrowsFromOneToTenSecondsWithJitter)
{
    struct Case
    {
        double random;
        std::vector<qint64> delays;
    };
    // The base doubles from 1000 and stops at 10000, and the random value then scales it between
    // about half and one and a half. With 0.0 the fifth delay is 10000 / 2 = 5000. With 0.999999
    // the first is 1499, while the fourth would be about 11999 and is cut to 10000, so the cap
    // holds after the spread too.
    const std::vector<Case> cases{
        {0.5, {1000, 2000, 4000, 8000, 10000, 10000}},       // no spread
        {0.0, {500, 1000, 2000, 4000, 5000, 5000}},          // lowest spread
        {0.999999, {1499, 2999, 5999, 10000, 10000, 10000}}, // highest, capped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "random " << c.random);
        VirtualClock clock;
        // One value is set and the same spread is expected for every delay, including the one
        // after the reset.
        clock.setRandomValues({c.random});
        ReconnectBackoff backoff(clock);
        std::vector<qint64> got;
        for (std::size_t i = 0; i < c.delays.size(); ++i)
            got.push_back(backoff.nextDelay());
        EXPECT_EQ(got, c.delays) << c.random;
        // A reset returns to the first delay, as after a connection that succeeded.
        backoff.reset();
        EXPECT_EQ(backoff.nextDelay(), c.delays.front());
    }
}

} // namespace
