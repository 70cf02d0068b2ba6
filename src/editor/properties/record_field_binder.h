#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QWidget;

namespace velmora {

class ColorField;
class PropertyCommitter;

// Editors bound to paths of the record the panel shows (a graphic's configuration, a page's
// properties). An edit that changes the shown value is staged in the committer; refresh() shows the
// stored value again, the default when it is missing, but never over a value still staged: typing
// survives remote and live changes.
class RecordFieldBinder : public QObject
{
    Q_OBJECT
public:
    struct NumberRange
    {
        double min = -1e9;
        double max = 1e9;
        double step = 1;
        int decimals = 0;
    };

    RecordFieldBinder(PropertyCommitter &committer, QObject *parent);

    QDoubleSpinBox *number(const QString &path, const QJsonValue &defaultValue, NumberRange range, QWidget *parent,
                           double scale = 1);
    QLineEdit *text(const QString &path, const QString &defaultValue, QWidget *parent);
    ColorField *color(const QString &path, const QString &defaultValue, QWidget *parent);
    // Items carry the stored values; `labels` name them (the values themselves when empty).
    QComboBox *choice(const QString &path, const QJsonValue &defaultValue, const QJsonArray &values,
                      const QStringList &labels, QWidget *parent);
    QCheckBox *check(const QString &path, bool defaultValue, const QString &label, QWidget *parent);

    // Shows `record` in every editor.
    void refresh(const QJsonObject &record);
    const QJsonObject &record() const { return m_record; }
    // The value the editors show for `path`: staged, else stored, else `defaultValue`.
    QJsonValue shown(const QString &path, const QJsonValue &defaultValue) const;
    // Stages `value` when it differs from what is shown; answers whether it did.
    bool edit(const QString &path, const QJsonValue &value, const QJsonValue &defaultValue);
    // Runs after each refresh (dependent enabling, previews).
    void onRefresh(std::function<void()> hook) { m_refreshers.push_back(std::move(hook)); }

private:
    PropertyCommitter &m_committer;
    QJsonObject m_record;
    std::vector<std::function<void()>> m_refreshers;
};

} // namespace velmora
