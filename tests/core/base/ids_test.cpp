/*
 * Checks the shape and uniqueness of generated ids, and that an injected random source makes them
 * repeatable.
 */
#include "core/base/ids.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmora;

TEST(Ids, UuidV4HasVersionAndVariant)
{
    // The fixed 4 is the version digit, and one of 8, 9, a or b carries the variant bits.
    const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = ids::uuidV4();
        EXPECT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(Ids, InjectedRandomSourceGivesStableIds)
{
    {
        const ids::ScopedRandomSource zeros([] { return 0u; });
        {
            const ids::ScopedRandomSource ones([] { return 1u; });
            EXPECT_EQ(ids::randomBase36(3), QStringLiteral("111"));
        }
        // Leaving the inner scope must bring back the outer source, not the default one.
        EXPECT_EQ(ids::randomBase36(6), QStringLiteral("000000"));
    }
    const QString fresh = ids::randomBase36(12);
    EXPECT_EQ(fresh.size(), 12);
    EXPECT_NE(fresh, QStringLiteral("000000000000"));
}
