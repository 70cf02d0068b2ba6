#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <memory>

namespace velmora {
class Clock;
}

namespace velmora::data {

// A simulated signal: each call gives the next value. Time is counted from
// creation or the last reset.
class ValueGenerator
{
public:
    virtual ~ValueGenerator() = default;
    virtual double next(const QJsonValue &currentValue, const QJsonObject &params) = 0;
    virtual void reset() = 0;
};

// "sinWave", "randomWalk", "pulse", "ramp" or "noise"; nothing for another name.
std::unique_ptr<ValueGenerator> makeValueGenerator(const QString &type, Clock &clock);

} // namespace velmora::data
