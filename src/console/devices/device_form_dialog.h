#pragma once

#include "console/devices/device_form.h"

#include <QDialog>
#include <QHash>
#include <QJsonObject>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace velmora {

class DeviceStore;
class RestGateway;

// Create or edit one device: basic settings, and the channel settings
// rendered from the driver's form description, checked by the server.
class DeviceFormDialog : public QDialog
{
    Q_OBJECT
public:
    DeviceFormDialog(DeviceStore &store, RestGateway &gateway, DeviceForm form, QWidget *parent = nullptr);

    const DeviceForm &form() const { return m_form; }
    void chooseDriver(const QString &driver);
    // Types into a connection setting's field as the user would.
    void setConnectionValue(const QString &name, const QJsonValue &value);
    void check();
    void submit();
    QString errorText() const;
    QString fieldError(const QString &field) const;
    QWidget *connectionEditor(const QString &name) const { return m_editors.value(name); }

private:
    void loadChoices();
    void buildChannelRows();
    QWidget *editorFor(const ConnectionProperty &property);
    void addRow(const QString &label, const QString &name, QWidget *editor, const QString &hint = {});
    void readBasic();
    void markChannelChanged();
    void showFieldErrors(const QHash<QString, QString> &errors);

    DeviceStore &m_store;
    RestGateway &m_gateway;
    DeviceForm m_form;
    QHash<QString, QJsonObject> m_defaults; // driver → default connection
    QTabWidget *m_tabs;
    QLineEdit *m_code, *m_name, *m_alias, *m_description;
    QComboBox *m_driver, *m_group, *m_template;
    QSpinBox *m_scanRate, *m_offlinePeriod;
    QCheckBox *m_enabled;
    QWidget *m_channel;
    QFormLayout *m_channelRows;
    QLabel *m_checkResult;
    QLabel *m_error;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QLabel *> m_fieldErrors;
    bool m_building = false;
};

} // namespace velmora
