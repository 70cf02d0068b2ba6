/*
 * Shows a device form in two tabs, general fields and driver settings, and saves it through the
 * store. Choosing a driver fetches its schema, and the reply rebuilds the channel rows, whose
 * editors write each change straight into m_form.connection. The general inputs are copied into
 * m_form only on submit, while driver, template and type are set when chosen. m_building marks
 * changes the code itself makes to the driver list, so that they don't count as a user's choice.
 */
#include "console/devices/device_form_dialog.h"

#include "console/devices/device_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Offered at once, before the plugin list arrives. A plugin with the same protocol later changes
// only the entry's text.
const char *const DEVICE_TYPES[] = {"modbus_tcp", "modbus_rtu", "opc_ua", "mqtt", "siemens_s7", "virtual"};
// Sent as the page size of a single request; no second page is fetched.
constexpr int TEMPLATE_LIMIT = 1000;

// The driver-specific fields the form draws itself, with their fixed choices.
ConnectionProperty ownProperty(const QString &name)
{
    ConnectionProperty p;
    p.name = name;
    // The title's message key is built from the field name, so a new own field needs a catalog
    // entry under "system.devices.".
    p.title = msg(QStringLiteral("system.devices.") + name);
    p.secret = ConnectionForm::isSecretKey(name);
    // Non-empty choices make editorFor build a combo box. Username and password match no case here
    // and end up as plain strings.
    if (name == QLatin1String("securityMode"))
        p.choices = {QStringLiteral("None"), QStringLiteral("Sign"), QStringLiteral("SignAndEncrypt")};
    else if (name == QLatin1String("securityPolicy"))
        p.choices = {QStringLiteral("None"), QStringLiteral("Basic128Rsa15"), QStringLiteral("Basic256"),
                     QStringLiteral("Basic256Sha256")};
    else if (name == QLatin1String("rack") || name == QLatin1String("slot"))
        p.type = QStringLiteral("number"), p.minimum = 0, p.maximum = 31;
    if (p.type.isEmpty())
        p.type = QStringLiteral("string");
    return p;
}

} // namespace

DeviceFormDialog::DeviceFormDialog(DeviceStore &store, RestGateway &gateway, DeviceForm form, QWidget *parent) :
    QDialog(parent),
    m_store(store),
    m_gateway(gateway),
    m_form(std::move(form))
{
    setObjectName(QStringLiteral("deviceFormDialog"));
    setWindowTitle(msg(m_form.creating() ? QStringLiteral("system.devices.formCreate")
                                         : QStringLiteral("system.devices.formEdit")));
    auto *root = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    auto *basic = new QWidget(m_tabs);
    auto *basicRows = new QFormLayout(basic);
    m_code = new QLineEdit(m_form.deviceCode, basic);
    m_code->setObjectName(QStringLiteral("deviceCode"));
    m_code->setMaxLength(DeviceForm::CODE_LIMIT);
    m_code->setPlaceholderText(msg(QStringLiteral("system.devices.deviceCodeHint")));
    // body leaves out the code of an existing device, so typing here could have no effect.
    m_code->setReadOnly(!m_form.creating());
    basicRows->addRow(msg(QStringLiteral("system.devices.deviceCode")) + QStringLiteral(" *"), m_code);
    m_name = new QLineEdit(m_form.deviceName, basic);
    m_name->setObjectName(QStringLiteral("deviceName"));
    basicRows->addRow(msg(QStringLiteral("system.devices.deviceName")) + QStringLiteral(" *"), m_name);
    m_alias = new QLineEdit(m_form.nameAlias, basic);
    basicRows->addRow(msg(QStringLiteral("system.devices.nameAlias")), m_alias);
    m_driver = new QComboBox(basic);
    m_driver->setObjectName(QStringLiteral("deviceDriver"));
    basicRows->addRow(msg(QStringLiteral("system.devices.driver")) + QStringLiteral(" *"), m_driver);
    m_group = new QComboBox(basic);
    m_group->addItem(msg(QStringLiteral("system.devices.noGroup")), QString());
    // Two spaces per level show the nesting: a group at depth 2 is indented by four.
    for (const DeviceGroupTree::Row &r : m_store.groups().rows())
        m_group->addItem(QString(r.depth * 2, u' ') + r.group.name, r.group.id);
    // findData gives -1 for an unknown id, and max turns that into entry 0, "no group".
    m_group->setCurrentIndex(std::max(0, m_group->findData(m_form.groupId)));
    basicRows->addRow(msg(QStringLiteral("system.devices.group")), m_group);
    m_template = new QComboBox(basic);
    m_template->setObjectName(QStringLiteral("deviceTemplate"));
    m_template->addItem(msg(QStringLiteral("system.devices.noTemplate")), QString());
    basicRows->addRow(msg(QStringLiteral("system.devices.template")), m_template);
    m_scanRate = new QSpinBox(basic);
    // The range comes before the value because a spin box starts with 0 to 99 and would cut a scan
    // rate of 1000 down to 99. Stored values outside the new range are clamped to it as well.
    m_scanRate->setRange(10, 24 * 3600 * 1000);
    m_scanRate->setValue(m_form.scanRate);
    basicRows->addRow(msg(QStringLiteral("system.devices.scanRate")), m_scanRate);
    m_offlinePeriod = new QSpinBox(basic);
    m_offlinePeriod->setRange(100, 24 * 3600 * 1000);
    m_offlinePeriod->setValue(m_form.offlinePeriod);
    basicRows->addRow(msg(QStringLiteral("system.devices.offlinePeriod")), m_offlinePeriod);
    m_description = new QLineEdit(m_form.description, basic);
    basicRows->addRow(msg(QStringLiteral("system.devices.description")), m_description);
    m_enabled = new QCheckBox(msg(QStringLiteral("system.devices.enabled")), basic);
    m_enabled->setChecked(m_form.enabled);
    basicRows->addRow(QString(), m_enabled);
    // The keys equal the field names used in server replies, so showFieldErrors can find the
    // labels by name.
    for (const char *field : {"deviceCode", "deviceName", "driver"}) {
        QLabel *e = view_kit::errorLabel(basic, true);
        m_fieldErrors.insert(QLatin1String(field), e);
        basicRows->addRow(QString(), e);
    }
    m_tabs->addTab(basic, msg(QStringLiteral("system.devices.tabBasic")));

    m_channel = new QWidget(m_tabs);
    auto *channelLayout = new QVBoxLayout(m_channel);
    m_channelRows = new QFormLayout;
    channelLayout->addLayout(m_channelRows);
    auto *checkRow = new QHBoxLayout;
    auto *checkButton = new QPushButton(msg(QStringLiteral("system.devices.check")), m_channel);
    connect(checkButton, &QPushButton::clicked, this, &DeviceFormDialog::check);
    checkRow->addWidget(checkButton);
    m_checkResult = new QLabel(m_channel);
    m_checkResult->setObjectName(QStringLiteral("deviceCheckResult"));
    m_checkResult->setWordWrap(true);
    checkRow->addWidget(m_checkResult, 1);
    channelLayout->addLayout(checkRow);
    channelLayout->addStretch();
    m_tabs->addTab(m_channel, msg(QStringLiteral("system.devices.tabChannel")));
    root->addWidget(m_tabs);

    m_error = view_kit::errorLabel(this, true);
    m_error->setObjectName(QStringLiteral("deviceFormError"));
    root->addWidget(m_error);
    root->addWidget(view_kit::saveCancel(this, [this] { submit(); }));

    // currentIndexChanged also fires when code fills or selects entries, hence the m_building
    // test.
    connect(m_driver, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_building)
            chooseDriver(m_driver->itemData(i).toString());
    });
    // Connected after the "no template" entry was added, so that first selection doesn't run the
    // handler. Going back to that entry clears both the template id and the type, as it carries no
    // data.
    connect(m_template, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_form.templateId = m_template->itemData(i).toString();
        m_form.type = m_template->itemData(i, Qt::UserRole + 1).toString();
        // A template made for a driver brings it along when none was chosen yet.
        const QString driver = m_template->itemData(i, Qt::UserRole + 2).toString();
        if (m_form.driver.isEmpty() && !driver.isEmpty())
            chooseDriver(driver);
    });
    // Comes last because it fills the driver and template lists and can start a schema request,
    // whose reply needs the channel layout.
    loadChoices();
    resize(560, 560);
}

void DeviceFormDialog::loadChoices()
{
    m_building = true;
    // The blank entry stands for "no driver chosen", which validate rejects on submit.
    m_driver->addItem(QString(), QString());
    for (const char *type : DEVICE_TYPES)
        m_driver->addItem(QLatin1String(type), QLatin1String(type));
    // A stored driver outside the built-in list gets its own entry; otherwise the box would fall
    // back to the blank one.
    if (!m_form.driver.isEmpty() && m_driver->findData(m_form.driver) < 0)
        m_driver->addItem(m_form.driver, m_form.driver);
    m_driver->setCurrentIndex(std::max(0, m_driver->findData(m_form.driver)));
    m_building = false;
    // The selection above was made under m_building, so its handler did nothing and the schema has
    // to be requested here.
    if (!m_form.driver.isEmpty())
        chooseDriver(m_form.driver);

    OperationArgs none;
    none.silent = true;
    m_gateway.call(api::pluginApi::list, none, this, [this](const RestReply &reply) {
        // The server's drivers, with their default connection settings.
        m_building = true;
        for (const QJsonValue &p : rest::listOf(reply.body)) {
            const QString protocol = p.toObject().value(QStringLiteral("protocol")).toString();
            if (protocol.isEmpty())
                continue;
            // Kept by protocol for chooseDriver, which passes them to setDriver once the schema
            // has arrived.
            m_defaults.insert(protocol, p.toObject().value(QStringLiteral("defaultConnection")).toObject());
            const QString name = p.toObject().value(QStringLiteral("name")).toString();
            // A name that differs from the protocol is shown with it: "Modbus" and "modbus_tcp"
            // give "Modbus (modbus_tcp)".
            const QString label = name.isEmpty() || name == protocol ? protocol : name + QStringLiteral(" (") + protocol + u')';
            // The protocol stays the item's data in both branches. Lookups and the handler use
            // that data, so changing the label doesn't disturb the current choice.
            if (m_driver->findData(protocol) < 0)
                m_driver->addItem(label, protocol);
            else
                m_driver->setItemText(m_driver->findData(protocol), label);
        }
        m_building = false;
    });
    OperationArgs templates;
    templates.silent = true;
    templates.query = {{QStringLiteral("page"), QStringLiteral("1")},
                       {QStringLiteral("pageSize"), QString::number(TEMPLATE_LIMIT)}};
    m_gateway.call(api::templateApi::list, templates, this, [this](const RestReply &reply) {
        // Without the blocker, the selection below would run the template handler and replace the
        // device's stored type with the template's.
        const QSignalBlocker block(m_template);
        for (const QJsonValue &t : rest::listOf(reply.body)) {
            const QJsonObject o = t.toObject();
            const QString id = rest::text(o.value(QStringLiteral("id")));
            if (id.isEmpty())
                continue;
            // A template without a name is listed by its id.
            m_template->addItem(o.value(QStringLiteral("name")).toString(id), id);
            // The template handler reads these roles: UserRole holds the id, +1 the device type
            // and +2 the driver.
            m_template->setItemData(m_template->count() - 1, o.value(QStringLiteral("deviceType")).toString(),
                                    Qt::UserRole + 1);
            m_template->setItemData(m_template->count() - 1, o.value(QStringLiteral("driver")).toString(),
                                    Qt::UserRole + 2);
        }
        // If the stored template isn't listed, the box shows "no template", but m_form.templateId
        // keeps its value because signals are blocked and readBasic doesn't read this box.
        m_template->setCurrentIndex(std::max(0, m_template->findData(m_form.templateId)));
    });
}

void DeviceFormDialog::chooseDriver(const QString &driver)
{
    // True when the call comes from a template: the driver box is brought into line, and
    // m_building keeps that from calling this method again. When the user picked the driver, the
    // box already matches.
    if (m_driver->itemData(m_driver->currentIndex()).toString() != driver) {
        m_building = true;
        if (m_driver->findData(driver) < 0)
            m_driver->addItem(driver, driver);
        m_driver->setCurrentIndex(m_driver->findData(driver));
        m_building = false;
    }
    // Set before the request so that the reply can tell whether its driver is still the chosen
    // one. If A and then B are picked, a late reply for A is dropped.
    m_form.driver = driver;
    if (driver.isEmpty()) {
        buildChannelRows();
        return;
    }
    OperationArgs args;
    args.path.insert(QStringLiteral("protocol"), driver);
    args.silent = true;
    m_gateway.call(api::pluginApi::getSchema, args, this, [this, driver](const RestReply &reply) {
        if (m_form.driver != driver)
            return; // another driver was chosen meanwhile
        // A failed load leaves no description: only the driver's own fields remain.
        m_form.connection.setDriver(driver, m_defaults.value(driver), reply.ok ? reply.data() : QJsonValue());
        buildChannelRows();
    });
}

void DeviceFormDialog::buildChannelRows()
{
    // removeRow also deletes the widgets in the row, so the pointers in m_editors have to be
    // dropped with it.
    while (m_channelRows->rowCount() > 0)
        m_channelRows->removeRow(0);
    m_editors.clear();
    for (auto it = m_fieldErrors.begin(); it != m_fieldErrors.end();) {
        if (it.value()->parent() == m_channel)
            it = m_fieldErrors.erase(it);
        else
            ++it;
    }
    // The driver's own fields come first. genericRows leaves the same names out, so a schema that
    // describes them too doesn't produce a second row.
    for (const QString &own : ConnectionForm::ownFields(m_form.driver)) {
        const ConnectionProperty p = ownProperty(own);
        addRow(p.label(), p.name, editorFor(p));
    }
    const QList<ConnectionProperty> rows = m_form.connection.genericRows();
    for (const ConnectionProperty &p : rows)
        addRow(p.label() + (p.required ? QStringLiteral(" *") : QString()), p.name, editorFor(p), p.description);
    // The notice appears only when neither source gave a row.
    if (rows.isEmpty() && ConnectionForm::ownFields(m_form.driver).isEmpty())
        m_channelRows->addRow(new QLabel(msg(QStringLiteral("system.devices.noSchema")), m_channel));
}

void DeviceFormDialog::addRow(const QString &label, const QString &name, QWidget *editor, const QString &hint)
{
    auto *cell = new QWidget(m_channel);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(editor);
    if (!hint.isEmpty()) {
        auto *h = new QLabel(hint, cell);
        h->setStyleSheet(QStringLiteral("color:#8c8c8c"));
        h->setWordWrap(true);
        v->addWidget(h);
    }
    QLabel *error = view_kit::errorLabel(m_channel, true);
    v->addWidget(error);
    // The setting's name is the key in both maps: showFieldErrors finds the label by it, and
    // setConnectionValue finds the editor.
    m_fieldErrors.insert(name, error);
    m_editors.insert(name, editor);
    m_channelRows->addRow(label, cell);
}

QWidget *DeviceFormDialog::editorFor(const ConnectionProperty &p)
{
    // Each editor below gets its starting value before its signal is connected. Filling it
    // therefore doesn't call setValue, and the form isn't marked as changed just by being built.
    const QJsonValue shown = m_form.connection.shownValue(p.name);
    const QString name = p.name;
    // Choices are tested before the type, so a number with an `enum` becomes a combo box too.
    if (!p.choices.isEmpty()) {
        auto *box = new QComboBox(m_channel);
        // The blank entry carries null, which setValue takes as "remove this value".
        box->addItem(QString(), QJsonValue().toVariant());
        // The text is for display and the data keeps the original type, so a numeric choice is
        // sent as a number and not as text.
        for (const QJsonValue &c : p.choices)
            box->addItem(c.toVariant().toString(), c.toVariant());
        // Matched by text. No value gives "", which finds the blank entry, and a value outside the
        // choices falls back to it as well.
        box->setCurrentIndex(std::max(0, box->findText(shown.toVariant().toString())));
        connect(box, &QComboBox::currentIndexChanged, this, [this, box, name](int i) {
            m_form.connection.setValue(name, QJsonValue::fromVariant(box->itemData(i)));
            markChannelChanged();
        });
        return box;
    }
    if (p.type == QLatin1String("boolean")) {
        auto *check = new QCheckBox(m_channel);
        check->setChecked(shown.toBool());
        // Switching off stores false instead of removing the value, since setValue doesn't treat
        // false as empty.
        connect(check, &QCheckBox::toggled, this, [this, name](bool on) {
            m_form.connection.setValue(name, on);
            markChannelChanged();
        });
        return check;
    }
    auto *edit = new QLineEdit(m_channel);
    if (p.type == QLatin1String("number")) {
        // Fifteen digits keep larger whole numbers readable: 1234567 stays "1234567", where the
        // default of six digits would give "1.23457e+06".
        edit->setText(shown.isDouble() ? QString::number(shown.toDouble(), 'g', 15) : QString());
        // A missing limit is replaced by a bound of 1e15 in that direction, and up to six decimals
        // are accepted.
        auto *validator = new QDoubleValidator(p.minimum.value_or(-1e15), p.maximum.value_or(1e15), 6, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) {
            bool ok = false;
            const double v = text.toDouble(&ok);
            // Text that isn't a number yet, such as a lone "-" or an emptied field, removes the
            // value until it parses again.
            m_form.connection.setValue(name, ok ? QJsonValue(v) : QJsonValue());
            markChannelChanged();
        });
        return edit;
    }
    if (p.secret) {
        // Write-only: never filled in; an edited device keeps its stored secret unless one is typed.
        edit->setEchoMode(QLineEdit::Password);
        if (!m_form.creating())
            edit->setPlaceholderText(msg(QStringLiteral("system.devices.secretUnchanged")));
    } else {
        edit->setText(shown.toVariant().toString());
    }
    // Clearing a typed secret passes "", which makes setValue forget it, so the body leaves it out
    // again.
    connect(edit, &QLineEdit::textEdited, this, [this, name](const QString &text) {
        m_form.connection.setValue(name, text);
        markChannelChanged();
    });
    return edit;
}

void DeviceFormDialog::setConnectionValue(const QString &name, const QJsonValue &value)
{
    QWidget *editor = m_editors.value(name);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const QString text = value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : value.toString();
        edit->setText(text);
        // setText doesn't emit textEdited, so it is emitted by hand to run the handler that stores
        // the value. The combo box and check box signals used here fire on changes made by code,
        // provided the state really changes.
        emit edit->textEdited(text);
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setCurrentIndex(box->findText(value.toVariant().toString()));
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(value.toBool());
    }
}

void DeviceFormDialog::markChannelChanged()
{
    // A changed setting makes the last check meaningless.
    m_checkResult->clear();
    // Index 1 is the channel tab, added second. The title is built afresh each time, so repeated
    // edits don't pile up dots.
    m_tabs->setTabText(1, msg(QStringLiteral("system.devices.tabChannel")) + QStringLiteral(" •"));
}

void DeviceFormDialog::check()
{
    OperationArgs args;
    args.path.insert(QStringLiteral("protocol"), m_form.driver);
    // The general inputs aren't needed here, so readBasic isn't called; driver and connection are
    // already current in m_form. body leaves out secrets that weren't typed, so the check request
    // lacks them.
    args.json = QJsonObject{{QStringLiteral("driver"), m_form.driver}, {QStringLiteral("connection"), m_form.connection.body()}};
    args.silent = true;
    // Stands in as a progress sign until the reply replaces it.
    m_checkResult->setText(QStringLiteral("…"));
    m_gateway.call(api::pluginApi::validate, args, this, [this](const RestReply &reply) {
        const QJsonObject result = reply.data().toObject();
        // Both the request and the server's verdict must succeed; a reply without `valid` counts
        // as invalid.
        const bool valid = reply.ok && result.value(QStringLiteral("valid")).toBool();
        QStringList lines{msg(valid ? QStringLiteral("system.devices.checkValid") : QStringLiteral("system.devices.checkInvalid"))};
        QHash<QString, QString> errors;
        for (const QJsonValue &e : result.value(QStringLiteral("errors")).toArray()) {
            // Each error adds a line to the result, but only object errors can also mark a row.
            // {"field": "port", "message": "out of range"} does both.
            lines.append(e.isString() ? e.toString() : e.toObject().value(QStringLiteral("message")).toString());
            if (e.isObject())
                errors.insert(e.toObject().value(QStringLiteral("field")).toString(),
                              e.toObject().value(QStringLiteral("message")).toString());
        }
        if (!reply.ok && !reply.message.isEmpty())
            lines.append(reply.message);
        m_checkResult->setStyleSheet(valid ? QStringLiteral("color:#52c41a") : QStringLiteral("color:#f5222d"));
        m_checkResult->setText(lines.join(u'\n'));
        // Also called with no errors, which clears the marks of an earlier check.
        showFieldErrors(errors);
    });
}

void DeviceFormDialog::readBasic()
{
    // Copies only the inputs that don't write to m_form themselves. It has to run before validate
    // and body, or both would work on old values.
    m_form.deviceCode = m_code->text();
    m_form.deviceName = m_name->text();
    m_form.nameAlias = m_alias->text();
    m_form.description = m_description->text();
    m_form.groupId = m_group->currentData().toString();
    m_form.scanRate = m_scanRate->value();
    m_form.offlinePeriod = m_offlinePeriod->value();
    m_form.enabled = m_enabled->isChecked();
}

void DeviceFormDialog::showFieldErrors(const QHash<QString, QString> &errors)
{
    for (auto it = m_fieldErrors.begin(); it != m_fieldErrors.end(); ++it) {
        // A field missing from the hash yields an empty text and its label is hidden, so passing
        // {} clears the marks.
        const QString text = errors.value(it.key());
        it.value()->setText(text);
        it.value()->setVisible(!text.isEmpty());
    }
}

void DeviceFormDialog::submit()
{
    readBasic();
    showFieldErrors({});
    // This check stops at the first failure and shows it in the general error line, without
    // marking a field.
    if (const QString key = m_form.validate(); !key.isEmpty()) {
        m_error->setText(msg(key));
        m_error->show();
        return;
    }
    m_error->hide();
    // An empty id stands for a new device. The dialog closes only after a successful reply; a
    // failure leaves it open with the input intact.
    m_store.saveDevice(m_form.id, m_form.body(), [this](const RestReply &reply) {
        if (reply.ok) {
            accept();
            return;
        }
        m_error->setText(device_text::failure(reply.message, reply.details));
        m_error->show();
        showFieldErrors(device_text::fieldErrors(reply.details));
    });
}

QString DeviceFormDialog::errorText() const
{
    // isVisible is false for children of a window that isn't shown, while isHidden is true only
    // for a label hidden itself. The second test lets the text be read before the dialog appears.
    return m_error->isVisible() || !m_error->isHidden() ? m_error->text() : QString();
}

QString DeviceFormDialog::fieldError(const QString &field) const
{
    // An unknown field yields a null pointer and therefore an empty string.
    const QLabel *label = m_fieldErrors.value(field);
    return label && !label->isHidden() ? label->text() : QString();
}

} // namespace velmora
