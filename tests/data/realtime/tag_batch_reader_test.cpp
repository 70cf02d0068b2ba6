#include "data/realtime/tag_batch_reader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::realtime;

namespace {

constexpr qint64 ARRIVAL = 1'700'000'000'000LL;

// The fast reader must agree with the general path (JSON document + TagEntry::fromJSON).
std::vector<TagEntry> generalPath(const QByteArray &payload, bool batch)
{
    std::vector<TagEntry> out;
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    const QJsonArray items = batch ? object.value(QLatin1String("data")).toArray() : QJsonArray{object};
    for (const QJsonValue &item : items) {
        if (auto entry = TagEntry::fromJSON(item.toObject(), ARRIVAL))
            out.push_back(*entry);
    }
    return out;
}

TEST(TagBatchReader, AgreesWithTheGeneralPath)
{
    struct Case
    {
        const char *name;
        bool batch;
        QByteArray payload;
    };
    const std::vector<Case> cases{
        {"plain batch", true, R"({"data":[{"tagId":"A","value":1.5,"quality":"good","timestamp":1234},{"tagId":"B","value":true}]})"},
        {"numeric id, name, display text", false, R"({"tagId":42,"tagName":"Level","value":3,"displayValue":"3.00 m"})"},
        {"escaped and unicode strings", false, R"({"tagId":"t\"1","value":"\u6c34\n","quality":"bad"})"},
        {"structured value and alarms", false, R"({"tagId":"A","value":{"x":[1,2,{"y":null}]},"activeAlarms":[{"id":1}]})"},
        {"date text timestamp", false, R"({"tagId":"A","value":1,"timestamp":"2024-01-02T03:04:05.678Z"})"},
        {"items without tag skipped", true, R"({"data":[{"value":1},{"tagId":"","value":2},{"tagId":"C","value":null}],"extra":{"k":[1]}})"},
        {"unknown members skipped", false, R"({"tagId":"A","unit":"bar","meta":{"a":[true,false]},"value":-1e-3})"},
        {"whitespace", true, " { \"data\" : [ { \"tagId\" : \"A\" , \"value\" : 2 } ] } "},
        {"empty batch", true, R"({"data":[]})"},
    };
    for (const Case &c : cases) {
        std::vector<TagEntry> fast;
        const bool ok = c.batch ? TagBatchReader::readBatch(c.payload, ARRIVAL, fast) : TagBatchReader::readUpdate(c.payload, ARRIVAL, fast);
        ASSERT_TRUE(ok) << c.name;
        const std::vector<TagEntry> expected = generalPath(c.payload, c.batch);
        ASSERT_EQ(fast.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].toJSON(), expected[i].toJSON()) << c.name;
        }
    }
}

TEST(TagBatchReader, GivesUpOnMalformedInputWithoutKeepingHalfAReading)
{
    const std::vector<QByteArray> cases{
        R"({"data":[{"tagId":"A","value":1},{"tagId":"B","value":}]})",
        R"({"data":[{"tagId":"A","value":1}])",
        R"({"data":[{"tagId":"A","value":1}]})" "x",
        R"({"tagId":"A","value":01x})",
        R"({"tagId":"A","value":"unterminated})",
        R"({"tagId":"A"} trailing)",
        R"({"tagId":"A","value":NaN})",
        R"([1,2])",
        "",
    };
    for (const QByteArray &payload : cases) {
        std::vector<TagEntry> out(1);  // something already there stays, nothing is added
        EXPECT_FALSE(TagBatchReader::readBatch(payload, ARRIVAL, out)) << payload.constData();
        EXPECT_FALSE(TagBatchReader::readUpdate(payload, ARRIVAL, out)) << payload.constData();
        EXPECT_EQ(out.size(), 1u) << payload.constData();
    }
}

} // namespace
