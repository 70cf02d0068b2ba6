/*
 * Covers the two tables that incoming tag data passes through: one returns a shared string for
 * repeated text, the other collects tag updates until a frame drains them into the value map. The
 * checks concentrate on what must survive reuse, namely texts already handed out and map copies
 * already held by readers.
 */
#include "data/realtime/pending_tag_updates.h"
#include "data/realtime/text_intern_table.h"

#include <gtest/gtest.h>

using namespace velmora::realtime;

namespace {

TEST(InternTable, SameTextSameStringAndTheOrdinalHintNeverMisleads)
{
    InternTable<QString> table;
    const QString a = table.intern("alpha", 0);
    EXPECT_EQ(a, QStringLiteral("alpha"));
    // Equal data pointers prove that the string is shared, even though the position hint changed
    // from 0 to 7.
    EXPECT_EQ(table.intern("alpha", 7).constData(), a.constData()); // shared, not a new allocation
    // Another text at a remembered position is looked up, not taken from the hint.
    EXPECT_EQ(table.intern("beta", 0), QStringLiteral("beta"));
    // "alph" is a prefix of "alpha", so comparing just the shared length would give a wrong match.
    // The next call uses a position beyond MAX_ORDINALS, where the text must still be found; three
    // distinct texts remain.
    EXPECT_EQ(table.intern("alph", 0), QStringLiteral("alph"));
    EXPECT_EQ(table.intern("alpha", InternTable<QString>::MAX_ORDINALS + 5), QStringLiteral("alpha"));
    EXPECT_EQ(table.size(), 3u);
}

TEST(InternTable, StartsAfreshPastItsBoundAndHandedOutTextsStayValid)
{
    InternTable<TagKey> table;
    const TagKey first = table.intern("T0", 0);
    // Together with "T0" this makes MAX_TEXTS + 1 distinct texts, one more than the table may
    // hold, so it has to start afresh on the way.
    for (std::size_t i = 1; i <= InternTable<TagKey>::MAX_TEXTS; ++i)
        table.intern(QByteArray(QByteArray("T") + QByteArray::number(qulonglong(i))), i);
    EXPECT_LE(table.size(), InternTable<TagKey>::MAX_TEXTS);
    EXPECT_EQ(first.id(), QStringLiteral("T0"));
    // Keys handed out before and after the restart must still compare equal, since holders keep
    // the old ones.
    EXPECT_EQ(table.intern("T0", 0), first);
    EXPECT_EQ(table.intern("T5", 5).id(), QStringLiteral("T5"));
}

TagEntry entry(const char *id, double value)
{
    TagEntry e;
    e.tagId = TagKey(QLatin1String(id));
    e.value = value;
    e.quality = QStringLiteral("good");
    return e;
}

TEST(PendingTagUpdates, NewestWinsAndADrainMovesEntriesIntoTheValues)
{
    PendingTagUpdates pending;
    TagValueMap values;
    values.insert(TagKey(QStringLiteral("A")), entry("A", 1));
    const TagValueMap readerCopy = values;

    // A is put twice, so two entries are pending, not three, and A's 4 replaces its 2.
    for (auto [id, value] : {std::pair{"A", 2.0}, {"B", 3.0}, {"A", 4.0}}) {
        TagEntry e = entry(id, value);
        pending.put(e);
    }
    EXPECT_EQ(pending.size(), 2);
    EXPECT_TRUE(pending.contains(TagKey(QStringLiteral("A"))));

    TagValueMap published;
    // The drained entries go into the values and also into the second map, which tells the caller
    // what this frame changed. That map is optional: the later drain passes null.
    pending.drainInto(values, &published);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(pending.contains(TagKey(QStringLiteral("A"))));
    EXPECT_EQ(values.value(QStringLiteral("A")).value.toDouble(), 4.0);
    EXPECT_EQ(values.value(QStringLiteral("B")).value.toDouble(), 3.0);
    EXPECT_EQ(published.size(), 2);
    EXPECT_EQ(published.value(QStringLiteral("A")).value.toDouble(), 4.0);
    EXPECT_EQ(readerCopy.value(QStringLiteral("A")).value.toDouble(), 1.0); // a held map never changes

    // The next frame reuses the slots; what was swapped out never leaks back.
    TagEntry later = entry("A", 5);
    pending.put(later);
    pending.drainInto(values, nullptr);
    EXPECT_EQ(values.value(QStringLiteral("A")).value.toDouble(), 5.0);
    EXPECT_EQ(values.size(), 2);
}

TEST(PendingTagUpdates, ClearDropsWhatWasNotPublished)
{
    PendingTagUpdates pending;
    TagEntry e = entry("A", 1);
    pending.put(e);
    pending.clear();
    TagValueMap values;
    pending.drainInto(values, nullptr);
    EXPECT_TRUE(values.isEmpty());
}

} // namespace
