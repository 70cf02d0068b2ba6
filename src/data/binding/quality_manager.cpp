/*
 * Derives a quality code for a tag value from the tag's age limit and its expression rules, both
 * kept per tag id. Age is checked first, so an old value is stale whatever the rules say.
 */
#include "data/binding/quality_manager.h"

#include "core/base/clock.h"

namespace velmora::data {

QualityManager::QualityManager(Clock &clock, ConditionEvaluator evaluate) :
    m_clock(clock),
    m_evaluate(std::move(evaluate))
{
}

void QualityManager::registerTag(const QString &tagId, std::optional<qint64> staleThresholdMs)
{
    // Registering again without a threshold drops the earlier one, so age no longer counts for the
    // tag.
    if (staleThresholdMs)
        m_staleAfter.insert(tagId, *staleThresholdMs);
    else
        m_staleAfter.remove(tagId);
}

void QualityManager::registerRule(const QString &tagId, Rule rule)
{
    m_rules[tagId].push_back(std::move(rule));
}

QString QualityManager::evaluateQuality(const QString &tagId, const QJsonValue &value) const
{
    if (const auto threshold = m_staleAfter.constFind(tagId); threshold != m_staleAfter.constEnd() && m_lookup) {
        const TagValue *cached = m_lookup(tagId);
        // The limit itself is still fresh: with a threshold of 5000 ms, an age of 5000 passes and
        // 5001 is stale. A tag without a cached value skips the check.
        if (cached && m_clock.nowMs() - cached->timestamp > *threshold)
            return QStringLiteral("stale");
    }
    if (m_evaluate) {
        // Rules run in the order they were registered, so the more specific ones must be
        // registered first.
        for (const Rule &rule : m_rules.value(tagId)) {
            if (m_evaluate(rule.condition, value))
                return rule.code;
        }
    }
    return QStringLiteral("good");
}

QString QualityManager::evaluateBatch(const QString &tagId, const TagValue &tagValue) const
{
    return tagValue.quality.isEmpty() ? evaluateQuality(tagId, tagValue.value) : tagValue.quality;
}

void QualityManager::removeTag(const QString &tagId)
{
    m_staleAfter.remove(tagId);
    m_rules.remove(tagId);
}

void QualityManager::clear()
{
    m_staleAfter.clear();
    m_rules.clear();
}

} // namespace velmora::data
