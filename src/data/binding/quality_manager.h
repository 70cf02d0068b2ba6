#pragma once

#include "protocol/tag_value.h"

#include <QHash>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace velmora {
class Clock;
}

namespace velmora::data {

using realtime::TagValue;

// Decides a tag value's quality: "stale" past the tag's threshold, else the
// first of its rules whose condition holds, else "good".
class QualityManager
{
public:
    struct Rule
    {
        QString condition; // an expression over `value`
        QString code;
    };
    // True when the condition holds; an evaluation error counts as not met.
    using ConditionEvaluator = std::function<bool(const QString &condition, const QJsonValue &value)>;
    using CacheLookup = std::function<const TagValue *(const QString &tagId)>;

    QualityManager(Clock &clock, ConditionEvaluator evaluate);

    void registerTag(const QString &tagId, std::optional<qint64> staleThresholdMs);
    void registerRule(const QString &tagId, Rule rule);
    void setCacheLookup(CacheLookup lookup) { m_lookup = std::move(lookup); }

    QString evaluateQuality(const QString &tagId, const QJsonValue &value) const;
    // The value's own quality when it carries one.
    QString evaluateBatch(const QString &tagId, const TagValue &tagValue) const;
    void removeTag(const QString &tagId);
    void clear();

private:
    Clock &m_clock;
    ConditionEvaluator m_evaluate;
    CacheLookup m_lookup;
    QHash<QString, qint64> m_staleAfter;
    QHash<QString, std::vector<Rule>> m_rules;
};

} // namespace velmora::data
