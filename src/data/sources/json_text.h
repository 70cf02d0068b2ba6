#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora::data {

// Any JSON value as compact text, scalars included.
QByteArray jsonText(const QJsonValue &value);

// Parses any JSON value, scalars included; nothing (with the parser's message) on an error.
std::optional<QJsonValue> parseJson(const QByteArray &text, QString *error = nullptr);

} // namespace velmora::data
