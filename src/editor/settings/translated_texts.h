#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLabel;
class QWidget;

namespace velmora {

// Texts of one view that follow the interface language: each is set from the
// message tables now and again whenever the language changes.
class TranslatedTexts : public QObject
{
    Q_OBJECT
public:
    explicit TranslatedTexts(QObject *parent);

    void add(std::function<void()> apply);
    void label(QLabel *label, const QString &key);
    void button(QAbstractButton *button, const QString &key);
    // Names the items of `combo` in order by their message keys.
    void comboItems(QComboBox *combo, const QStringList &keys);
    // A form row whose label is the text of `key`.
    void addRow(QFormLayout *form, const QString &key, QWidget *field);

    void retranslate();

private:
    std::vector<std::function<void()>> m_appliers;
};

} // namespace velmora
