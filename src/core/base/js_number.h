#pragma once

#include <QString>

#include <cstdint>

// Number formatting and rounding that behave like JavaScript's, for every place
// where stored data or shown text must match what the web client computed.
namespace velmora::js {

// Math.round: halves go up (-2.5 -> -2).
double mathRound(double x);

// Number.prototype.toFixed: ties broken away from zero on the decimal value.
QString toFixed(double x, int digits);

// Number -> string as JavaScript's String(n) prints it for finite values
// (integers without ".0", shortest round-trip form otherwise).
QString numberToString(double x);

// Non-negative integer in base 36, lower case, as Number.prototype.toString(36).
QString toBase36(std::uint64_t value);

} // namespace velmora::js
