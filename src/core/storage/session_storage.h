/*
 * Holds texts by key in memory only and signals the key of each value set or removed. Because the
 * map is sorted, keys() returns them in ascending order.
 */
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// Per-window key/value storage that lives as long as the window.
class SessionStorage : public QObject
{
    Q_OBJECT
public:
    explicit SessionStorage(QObject *parent = nullptr) : QObject(parent) {}

    std::optional<QString> getItem(const QString &key) const;
    void setItem(const QString &key, const QString &value);
    void removeItem(const QString &key);
    void clear();
    QStringList keys() const { return m_items.keys(); }

signals:
    void itemChanged(const QString &key);

private:
    QMap<QString, QString> m_items;
};

} // namespace velmora
