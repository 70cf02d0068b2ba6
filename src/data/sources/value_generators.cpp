/*
 * Simulates signals for data sources, computed from elapsed time or from random draws.
 * makeValueGenerator picks the generator by name, and each next call reads its parameters afresh,
 * so changed settings apply from the following value. Sine, pulse and ramp keep nothing but their
 * start time; the random walk also carries its last value.
 */
#include "data/sources/value_generators.h"

#include "core/base/clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora::data {

namespace {

double round2(double value)
{
    return std::round(value * 100) / 100;
}

// A missing parameter gives the fallback, and so does one of another type, such as the string "5".
double param(const QJsonObject &params, const char *name, double fallback)
{
    return params.value(QLatin1String(name)).toDouble(fallback);
}

// Counts elapsed time on the monotonic clock.
class TimedGenerator : public ValueGenerator
{
public:
    explicit TimedGenerator(Clock &clock) : m_clock(clock), m_start(clock.monotonicMs()) {}
    void reset() override { m_start = m_clock.monotonicMs(); }

protected:
    // Milliseconds, so the "period" parameters are in milliseconds too.
    double elapsed() const { return double(m_clock.monotonicMs() - m_start); }
    Clock &m_clock;

private:
    qint64 m_start;
};

class SinWave final : public TimedGenerator
{
public:
    using TimedGenerator::TimedGenerator;
    double next(const QJsonValue &, const QJsonObject &p) override
    {
        // With the defaults, 1250 ms is a quarter period: the sine is 1 and the result 10 + 50 =
        // 60.
        const double period = param(p, "period", 5000);
        return round2(param(p, "amplitude", 10) * std::sin(2 * std::numbers::pi * elapsed() / period)
                      + param(p, "offset", 50));
    }
};

class RandomWalk final : public TimedGenerator
{
public:
    using TimedGenerator::TimedGenerator;
    double next(const QJsonValue &current, const QJsonObject &p) override
    {
        // A numeric current value replaces the remembered one, so the walk continues from what the
        // tag shows. A draw of 0.75 with step 1 moves 50 to 50.5.
        if (current.isDouble() && !std::isnan(current.toDouble()))
            m_value = current.toDouble();
        const double step = param(p, "step", 1);
        m_value += (m_clock.random() * 2 - 1) * step;
        m_value = std::clamp(m_value, param(p, "min", 0), param(p, "max", 100));
        m_value = round2(m_value);
        return m_value;
    }
    void reset() override
    {
        TimedGenerator::reset();
        // Matters only when the next call brings no numeric current value.
        m_value = 50;
    }

private:
    double m_value = 50;
};

class Pulse final : public TimedGenerator
{
public:
    using TimedGenerator::TimedGenerator;
    double next(const QJsonValue &, const QJsonObject &p) override
    {
        const double period = param(p, "period", 2000);
        // With the defaults, 2500 ms gives phase 0.25 and the high value; 3000 ms gives exactly
        // 0.5, which is already low.
        const double phase = std::fmod(elapsed(), period) / period;
        return phase < param(p, "dutyCycle", 0.5) ? param(p, "high", 1) : param(p, "low", 0);
    }
};

class Ramp final : public TimedGenerator
{
public:
    using TimedGenerator::TimedGenerator;
    double next(const QJsonValue &, const QJsonObject &p) override
    {
        const double min = param(p, "min", 0);
        const double period = param(p, "period", 10000);
        // Climbs from min and drops back to it at each full period: by default 12500 ms leaves
        // 2500 of 10000, giving 25.
        return round2(min + (param(p, "max", 100) - min) * std::fmod(elapsed(), period) / period);
    }
};

class Noise final : public TimedGenerator
{
public:
    using TimedGenerator::TimedGenerator;
    double next(const QJsonValue &, const QJsonObject &p) override
    {
        const double amplitude = param(p, "noiseAmplitude", 5);
        // Each value is drawn around the base independently of the previous one, so noise does not
        // drift as the walk does.
        return round2(param(p, "base", 50) + (m_clock.random() * 2 - 1) * amplitude);
    }
};

} // namespace

std::unique_ptr<ValueGenerator> makeValueGenerator(const QString &type, Clock &clock)
{
    if (type == QLatin1String("sinWave"))
        return std::make_unique<SinWave>(clock);
    if (type == QLatin1String("randomWalk"))
        return std::make_unique<RandomWalk>(clock);
    if (type == QLatin1String("pulse"))
        return std::make_unique<Pulse>(clock);
    if (type == QLatin1String("ramp"))
        return std::make_unique<Ramp>(clock);
    if (type == QLatin1String("noise"))
        return std::make_unique<Noise>(clock);
    return nullptr;
}

} // namespace velmora::data
