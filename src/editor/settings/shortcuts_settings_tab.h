#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

struct SettingsServices;

// The editor's keyboard shortcuts by category. Double-clicking a row (or Enter)
// records the next key combination for it; one another shortcut already takes
// is refused with its name, so no key is left with two actions.
class ShortcutsSettingsTab : public QWidget
{
    Q_OBJECT
public:
    // Categories in the order they are listed.
    static const QStringList SHORTCUT_CATEGORIES;

    explicit ShortcutsSettingsTab(SettingsServices &services, QWidget *parent = nullptr);

    QTreeWidget *table() const { return m_table; }
    QLabel *problem() const { return m_problem; }
    // The shortcut id whose keys are being recorded; empty when none.
    QString recordingId() const { return m_recordingId; }
    void startRecording(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    // Takes the recorded combination; false leaves the recording open.
    bool record(const QString &key, const QJsonObject &modifiers);
    void stopRecording();
    void resetSelected();
    void resetAll();
    QTreeWidgetItem *rowOf(const QString &id) const;

    SettingsServices &m_services;
    QTreeWidget *m_table;
    QLabel *m_problem;
    QPushButton *m_reset;
    QString m_recordingId;
};

} // namespace velmora
