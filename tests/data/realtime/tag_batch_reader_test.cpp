/*
 * Checks a fast JSON reader for live tag data against the slower route that builds a JSON document
 * and converts its items one by one. Fixed cases pin down agreement, refusal and an untouched
 * output list. A seeded generator then feeds random batches, and damaged copies of them, to both
 * routes and compares the entries. The reader may decline a damaged payload by returning false,
 * but whatever it accepts must match the general route, down to integer or double.
 */
#include "data/realtime/tag_batch_reader.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <random>

using namespace velmora;
using namespace velmora::realtime;

namespace {

// Both routes get the same arrival time, so entries that fall back on it still compare equal.
constexpr qint64 ARRIVAL = 1'700'000'000'000LL;

// The fast reader must agree with the general path (JSON document + TagEntry::fromJSON).
std::vector<TagEntry> generalPath(const QByteArray &payload, bool batch)
{
    std::vector<TagEntry> out;
    // Parse errors are not looked at here: broken text gives an empty object and so an empty list.
    // Use this helper with well-formed payloads.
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
        {"plain batch", true,
         R"({"data":[{"tagId":"A","value":1.5,"quality":"good","timestamp":1234},{"tagId":"B","value":true}]})"},
        {"numeric id, name, display text", false,
         R"({"tagId":42,"tagName":"Level","value":3,"displayValue":"3.00 m"})"},
        {"escaped and unicode strings", false, R"({"tagId":"t\"1","value":"\u6c34\n","quality":"bad"})"},
        {"structured value and alarms", false,
         R"({"tagId":"A","value":{"x":[1,2,{"y":null}]},"activeAlarms":[{"id":1}]})"},
        {"date text timestamp", false, R"({"tagId":"A","value":1,"timestamp":"2024-01-02T03:04:05.678Z"})"},
        {"items without tag skipped", true,
         R"({"data":[{"value":1},{"tagId":"","value":2},{"tagId":"C","value":null}],"extra":{"k":[1]}})"},
        {"unknown members skipped", false, R"({"tagId":"A","unit":"bar","meta":{"a":[true,false]},"value":-1e-3})"},
        {"whitespace", true, " { \"data\" : [ { \"tagId\" : \"A\" , \"value\" : 2 } ] } "},
        {"empty batch", true, R"({"data":[]})"},
        {"numbers at the edges", true,
         R"({"data":[{"tagId":"A","value":-0},{"tagId":"B","value":123456789012345678},{"tagId":"C","value":0.1},)"
         R"({"tagId":"D","value":9007199254740993.5},{"tagId":"E","value":1E+2},{"tagId":"F","value":-12.50e-1},)"
         R"({"tagId":"G","value":12345678901234567890}]})"},
        {"escaped member names", false, R"({"tag\u0049d":"A","val\u0075e":7})"},
        {"repeated ids and qualities come from the tables", true,
         R"({"data":[{"tagId":"A","quality":"bad"},{"tagId":"A","quality":"bad","tagName":"n"},{"tagId":"B"}]})"},
    };
    for (const Case &c : cases) {
        std::vector<TagEntry> fast;
        // A new reader per case means a case cannot lean on ids stored by an earlier one; the last
        // case repeats an id and a quality inside one batch for that reason.
        TagBatchReader reader;
        const bool ok = c.batch ? reader.readBatch(c.payload, ARRIVAL, fast)
                                : reader.readUpdate(c.payload, ARRIVAL, fast);
        // Agreement alone is not enough here: the reader has to accept these payloads itself,
        // since a refusal would leave nothing to compare.
        ASSERT_TRUE(ok) << c.name;
        const std::vector<TagEntry> expected = generalPath(c.payload, c.batch);
        ASSERT_EQ(fast.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].toJSON(), expected[i].toJSON()) << c.name << " " << i;
        }
    }
}

TEST(TagBatchReader, LeavesDuplicateMembersToTheGeneralPath)
{
    TagBatchReader reader;
    std::vector<TagEntry> out;
    EXPECT_FALSE(reader.readUpdate(R"({"tagId":"A","value":1,"value":2})", ARRIVAL, out));
    EXPECT_FALSE(reader.readBatch(R"({"data":[{"tagId":"A"}],"data":[{"tagId":"B"}]})", ARRIVAL, out));
    // In the batch above, tag A stands before the second "data" member, so an empty list shows
    // that entries read before a refusal do not reach the caller.
    EXPECT_TRUE(out.empty());
}

// Random payloads and random corruptions of them: whenever the fast reader
// accepts one, the general parser must accept the whole packet and read the
// same entries; well-formed payloads must not need the general path.
class PayloadGenerator
{
public:
    explicit PayloadGenerator(unsigned seed) : m_random(seed) {}

    QByteArray batch()
    {
        QByteArray out = "{" + space() + "\"data\"" + space() + ":" + space() + "[";
        const int items = pick(0, 6);
        for (int i = 0; i < items; ++i)
            out += (i ? "," : "") + space() + item();
        out += "]";
        if (pick(0, 3) == 0)
            out += ",\"extra\":" + value(0);
        return out + space() + "}";
    }

    QByteArray item()
    {
        static const std::vector<QByteArray> members{"tagId",     "tagName",      "value", "displayValue", "quality",
                                                     "timestamp", "activeAlarms", "unit",  "tag\\u0049d"};
        std::vector<QByteArray> chosen;
        for (const QByteArray &m : members) {
            if (pick(0, 2) > 0)
                chosen.push_back(m);
        }
        std::shuffle(chosen.begin(), chosen.end(), m_random);
        if (std::find(chosen.begin(), chosen.end(), "tagId") != chosen.end())
            chosen.erase(std::remove(chosen.begin(), chosen.end(), "tag\\u0049d"), chosen.end());
        QByteArray out = "{";
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const QByteArray &name = chosen[i];
            QByteArray v;
            // Four ids in five come from the 21 names T0 to T20, so ids repeat from batch to batch
            // and the reader's tables get hits. The rest can be of a wrong type.
            if (name == "tagId" || name == "tag\\u0049d")
                v = pick(0, 4) ? "\"T" + QByteArray::number(pick(0, 20)) + "\"" : value(0);
            else if (name == "timestamp")
                v = pick(0, 2) ? number() : pick(0, 1) ? "\"2024-01-02T03:04:05.678Z\"" : value(0);
            else
                v = value(0);
            out += (i ? "," : "") + space() + "\"" + name + "\"" + space() + ":" + space() + v;
        }
        return out + "}";
    }

    // Depth ends the recursion: members start at 0, and from depth 3 the pick is limited to 0..5,
    // which are scalars. Arrays and objects therefore nest at most three deep.
    QByteArray value(int depth)
    {
        switch (pick(0, depth > 2 ? 5 : 7)) {
        case 0:
            return number();
        // Numbers and strings own two case labels each, which makes them twice as likely as a
        // boolean or null.
        case 1:
            return number();
        case 2:
            return string();
        case 3:
            return pick(0, 1) ? "true" : "false";
        case 4:
            return "null";
        case 5:
            return string();
        case 6:
            return "[" + value(depth + 1) + "," + value(depth + 1) + "]";
        default:
            return "{\"k\":" + value(depth + 1) + "}";
        }
    }

    QByteArray number()
    {
        // Spellings where integer and double handling can part: 9007199254740993 is 2^53 + 1,
        // which a double cannot hold, 9223372036854775807 is the largest qint64, the 21-digit
        // number lies beyond it, and 1e-320 is a subnormal double.
        static const std::vector<QByteArray> samples{"0",
                                                     "-0",
                                                     "7",
                                                     "-13",
                                                     "0.5",
                                                     "499.5",
                                                     "1700000000000",
                                                     "-1e-3",
                                                     "2E10",
                                                     "123456789012345678901",
                                                     "0.30000000000000004",
                                                     "1.7976931348623157e308",
                                                     "9007199254740993",
                                                     "3.14159265358979",
                                                     "9007199254740993.5",
                                                     "1E+2",
                                                     "-0.0",
                                                     "-12.50e-1",
                                                     "9223372036854775807",
                                                     "-9223372036854775808",
                                                     "1e-320"};
        return samples[std::size_t(pick(0, int(samples.size()) - 1))];
    }

    QByteArray string()
    {
        static const std::vector<QByteArray> samples{"\"good\"",           "\"\"",
                                                     "\"a\\\"b\"",         "\"\\u6c34\"",
                                                     "\"caf\xc3\xa9\"",    "\"tab\\t\"",
                                                     "\"\\ud83d\\ude00\"", "\"x/y\\/z\""};
        return samples[std::size_t(pick(0, int(samples.size()) - 1))];
    }

    // Edits its own copy, so the caller can damage one original repeatedly. The result may still
    // be valid JSON, for instance after a space is inserted between two members.
    QByteArray mutate(QByteArray text)
    {
        static const QByteArray alphabet = QByteArray("{}[]\",:\\0123-+.eEtfnu \x01\x7f\xc3\xa9\xff", 31);
        const int edits = pick(1, 3);
        // Truncating at 0 empties the text; the loop must then end, because pick(0, -1) would be
        // an invalid range.
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const int at = pick(0, int(text.size()) - 1);
            const char c = alphabet.at(pick(0, int(alphabet.size()) - 1));
            switch (pick(0, 3)) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.insert(at, c);
                break;
            case 2:
                text.remove(at, 1);
                break;
            default:
                text.truncate(at);
                break;
            }
        }
        return text;
    }

private:
    // Both ends are included, so low must not exceed high.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    QByteArray space() { return pick(0, 5) == 0 ? QByteArray(" \n\t\r").left(pick(1, 4)) : QByteArray(); }

    // The single source of randomness: adding or removing one draw changes the payloads that
    // follow it for the same seed.
    std::mt19937 m_random;
};

// The general path as the client runs it: the whole event packet through the JSON parser.
std::optional<std::vector<TagEntry>> generalPacketPath(const QByteArray &payload)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[\"data:batch\"," + payload + "]", &error);
    // The size check catches damage that still parses: the payload {},1 makes a valid array of
    // three elements, which is not an event packet.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 2)
        return std::nullopt;
    std::vector<TagEntry> out;
    for (const QJsonValue &item : doc.array().at(1).toObject().value(QLatin1String("data")).toArray()) {
        if (auto entry = TagEntry::fromJSON(item.toObject(), ARRIVAL))
            out.push_back(*entry);
    }
    return out;
}

TEST(TagBatchReader, NeverReadsAPayloadDifferentlyFromTheGeneralParser)
{
    PayloadGenerator generator(20240601);
    TagBatchReader reader; // one reader throughout, so its interning tables are exercised too
    int accepted = 0;
    for (int round = 0; round < 2000; ++round) {
        const QByteArray original = generator.batch();
        // Looks at the whole batch, so the two spellings in separate items count too. Such batches
        // merely lose the must-accept checks; when accepted, their entries are still compared.
        const bool duplicates = original.contains("tag\\u0049d") && original.contains("\"tagId\"");
        for (int variant = 0; variant < 6; ++variant) {
            // Variant 0 is the untouched batch. The other five are each damaged afresh from the
            // original, not from one another, which makes 12,000 payloads in the test.
            const QByteArray payload = variant == 0 ? original : generator.mutate(original);
            std::vector<TagEntry> fast;
            const bool read = reader.readBatch(payload, ARRIVAL, fast);
            const auto general = generalPacketPath(payload);
            if (variant == 0 && !duplicates) {
                ASSERT_TRUE(general.has_value()) << payload.constData();
                ASSERT_TRUE(read) << payload.constData();
            }
            if (!read) {
                // A refusal is a valid answer for a damaged payload, provided no entries were left
                // behind.
                EXPECT_TRUE(fast.empty());
                continue;
            }
            ++accepted;
            ASSERT_TRUE(general.has_value()) << "fast path accepted what the parser refuses: " << payload.constData();
            ASSERT_EQ(fast.size(), general->size()) << payload.constData();
            for (std::size_t i = 0; i < fast.size(); ++i) {
                ASSERT_EQ(fast[i].toJSON(), (*general)[i].toJSON()) << payload.constData();
                // Integer or double matters to whoever reads the value as a variant.
                ASSERT_EQ(fast[i].value.toVariant().typeId(), (*general)[i].value.toVariant().typeId())
                    << payload.constData();
            }
        }
    }
    // Keeps the test from passing on refusals alone. At most 2000 payloads are undamaged, so a
    // larger count means that some mutated ones were accepted and compared as well.
    EXPECT_GT(accepted, 2000);
}

TEST(TagBatchReader, GivesUpOnMalformedInputWithoutKeepingHalfAReading)
{
    // Not every case is bad syntax: [1,2] is valid JSON with the wrong root, and 1e-400 is a valid
    // number too small for a double. The first case has a complete item A before the broken one,
    // so a reader that added entries as it went along would be caught.
    const std::vector<QByteArray> cases{
        R"({"data":[{"tagId":"A","value":1},{"tagId":"B","value":}]})",
        R"({"data":[{"tagId":"A","value":1}])",
        R"({"data":[{"tagId":"A","value":1}]})"
        "x",
        R"({"tagId":"A","value":01x})",
        R"({"tagId":"A","value":"unterminated})",
        R"({"tagId":"A"} trailing)",
        R"({"tagId":"A","value":NaN})",
        R"({"tagId":"A","value":1e-400})",
        R"([1,2])",
        "",
    };
    for (const QByteArray &payload : cases) {
        std::vector<TagEntry> out(1); // something already there stays, nothing is added
        TagBatchReader reader;
        EXPECT_FALSE(reader.readBatch(payload, ARRIVAL, out)) << payload.constData();
        EXPECT_FALSE(reader.readUpdate(payload, ARRIVAL, out)) << payload.constData();
        EXPECT_EQ(out.size(), 1u) << payload.constData();
    }
}

} // namespace
