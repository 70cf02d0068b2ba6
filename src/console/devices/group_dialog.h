#pragma once

#include "console/devices/device_group_tree.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace velmora {

class DeviceStore;

// Create or edit a device group: name, description and parent. A group is
// never offered itself or its own subgroups as parent.
class GroupDialog : public QDialog
{
    Q_OBJECT
public:
    // `group` without id: create under `group.parentId`.
    GroupDialog(DeviceStore &store, const DeviceGroup &group, QWidget *parent = nullptr);

    QStringList parentChoices() const; // group ids, "" for the top level
    void setParent(const QString &groupId);
    void setName(const QString &name);
    void submit();
    QString errorText() const;

private:
    DeviceStore &m_store;
    DeviceGroup m_group;
    QLineEdit *m_name, *m_description;
    QComboBox *m_parent;
    QLabel *m_error;
};

} // namespace velmora
