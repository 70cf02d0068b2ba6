#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// One change of a page's selection, as the editor announces it.
struct SelectionChange
{
    QStringList ids;
    QStringList oldIds;
    // The graphic a pick asked for (empty for "none"); unset for other changes.
    std::optional<QString> picked;
    QString oldPrimary;
    // Cleared on request, not just emptied by another change.
    bool cleared = false;
};

// The selected graphic ids of a page in selection order. Editor state only:
// it is never part of the page record.
class PageSelection
{
public:
    const QStringList &ids() const { return m_ids; }
    // The first selected id; empty when nothing is selected.
    QString primary() const { return m_ids.isEmpty() ? QString() : m_ids.first(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool contains(const QString &id) const { return m_members.contains(id); }

    void set(const QStringList &ids);
    // Both answer whether the selection changed.
    bool add(const QString &id);
    bool remove(const QString &id);
    void clear()
    {
        m_ids.clear();
        m_members.clear();
    }

private:
    QStringList m_ids;
    QSet<QString> m_members; // constant-time membership for large selections
};

} // namespace velmora
