/*
 * A form for creating or editing one device group, both through the same submit() path. The
 * constructor fills the fields from the given group, submit() checks them and passes a JSON body
 * to the store's saveGroup, and the reply either accepts the dialog or shows an error in it. An
 * empty group id marks a create, in the title, in the call and in the fallback message.
 */
#include "console/devices/group_dialog.h"

#include "console/devices/device_store.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

GroupDialog::GroupDialog(DeviceStore &store, const DeviceGroup &group, QWidget *parent) :
    QDialog(parent),
    m_store(store),
    m_group(group)
{
    setObjectName(QStringLiteral("groupDialog"));
    setWindowTitle(msg(group.id.isEmpty() ? QStringLiteral("system.devices.newGroup")
                                          : QStringLiteral("system.devices.editGroup")));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(group.name, this);
    m_name->setMaxLength(100);
    form->addRow(msg(QStringLiteral("system.devices.groupName")) + QStringLiteral(" *"), m_name);
    m_description = new QLineEdit(group.description, this);
    form->addRow(msg(QStringLiteral("system.devices.groupDescription")), m_description);
    m_parent = new QComboBox(this);
    m_parent->addItem(msg(QStringLiteral("system.devices.ungrouped")), QString());
    // The row text is indented two spaces per depth level, so a group at depth 2 gets four; the id
    // travels as item data, where the empty string stands for the top level.
    for (const DeviceGroupTree::Row &r : store.groups().parentChoices(group.id))
        m_parent->addItem(QString(r.depth * 2, u' ') + r.group.name, r.group.id);
    // findData gives -1 for a parent that is not on offer, and the max turns that into row 0, the
    // ungrouped entry.
    m_parent->setCurrentIndex(std::max(0, m_parent->findData(group.parentId)));
    form->addRow(msg(QStringLiteral("system.devices.groupParent")), m_parent);
    root->addLayout(form);
    m_error = view_kit::errorLabel(this);
    root->addWidget(m_error);
    root->addWidget(view_kit::saveCancel(this, [this] { submit(); }));
}

QStringList GroupDialog::parentChoices() const
{
    QStringList ids;
    for (int i = 0; i < m_parent->count(); ++i)
        ids.append(m_parent->itemData(i).toString());
    return ids;
}

void GroupDialog::setParent(const QString &groupId)
{
    m_parent->setCurrentIndex(m_parent->findData(groupId));
}

void GroupDialog::setName(const QString &name)
{
    m_name->setText(name);
}

void GroupDialog::submit()
{
    if (m_store.projectId().isEmpty()) {
        m_error->setText(msg(QStringLiteral("system.devices.errorNoProject")));
        return;
    }
    if (m_name->text().trimmed().isEmpty()) {
        m_error->setText(msg(QStringLiteral("system.devices.errorGroupNameEmpty")));
        return;
    }
    QJsonObject body{{QStringLiteral("name"), m_name->text().trimmed()},
                     {QStringLiteral("description"), m_description->text().trimmed()}};
    const QString parentId = m_parent->currentData().toString();
    // An empty id becomes JSON null, so the key is present for a top-level group too.
    body.insert(QStringLiteral("parentId"), parentId.isEmpty() ? QJsonValue() : QJsonValue(parentId));
    const bool creating = m_group.id.isEmpty();
    // Submitting does not close the dialog; only a successful reply does, and a failure leaves the
    // entered text in place for another try.
    m_store.saveGroup(m_group.id, body, [this, creating](const RestReply &reply) {
        if (reply.ok) {
            accept();
            return;
        }
        m_error->setText(!reply.message.isEmpty() ? reply.message
                         : creating ? msg(QStringLiteral("system.devices.errorCreateGroupFailed"))
                                    : msg(QStringLiteral("system.devices.errorUpdateGroupFailed")));
    });
}

QString GroupDialog::errorText() const
{
    return m_error->text();
}

} // namespace velmora
