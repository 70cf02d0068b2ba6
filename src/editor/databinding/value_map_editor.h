#pragma once

#include "core/graphics/value_map_entries.h"

#include <QJsonArray>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora {

// Creates and edits the value-map entries of one graphic. Every change emits
// the whole new list; the caller writes it to the graphic's `customProps.valueMap`.
class ValueMapEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ValueMapEditor(QWidget *parent = nullptr);

    void setValueMap(const QJsonArray &map);
    QJsonArray valueMap() const { return m_map; }
    // Without a tag nothing can be added.
    void setTagId(const QString &tagId);
    // Empty: the editor's default targets.
    void setTargets(std::vector<value_map::TargetOption> targets);
    void setShowInherit(bool show);

    void addEntry();
    void removeEntry(int index);
    void clearEntries();
    // Replaces one entry as the row widgets do.
    void replaceEntry(int index, const QJsonObject &entry);

signals:
    void valueMapChanged(const QJsonArray &map);
    void inheritRequested();

private:
    void commit(const QJsonArray &map);
    void setMember(int index, const QJsonObject &entry, const QString &key, const QJsonValue &value);
    void rebuild();
    void retranslate();
    QWidget *entryRow(int index, const QJsonObject &entry);
    QWidget *rangeEditor(int index, const QJsonObject &entry);
    QWidget *gradientEditor(int index, const QJsonObject &entry);
    QWidget *thresholdEditor(int index, const QJsonObject &entry);
    std::vector<value_map::TargetOption> offeredTargets() const;

    QJsonArray m_map;
    QString m_tagId;
    std::vector<value_map::TargetOption> m_targets;
    QLabel *m_title;
    QLabel *m_hint;
    QPushButton *m_add;
    QPushButton *m_clear;
    QPushButton *m_inherit;
    QVBoxLayout *m_rows;
    QPointer<QWidget> m_body;
};

} // namespace velmora
