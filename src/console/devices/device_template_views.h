/*
 * Two widgets for managing device templates over a RestGateway: a list that acts on its selected
 * row, and a dialog that holds one template as form fields plus a tag table. The list owns its
 * gateway, while the dialog borrows one by reference. The list keeps its templates as JSON
 * objects, and form() hands the dialog's content back as a DeviceTemplateForm.
 */
#pragma once

#include "api/rest/operation_id.h"
#include "console/devices/device_template_form.h"

#include <QDialog>
#include <QJsonObject>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace velmora {

class MessageBoxService;
class RestGateway;
struct RestReply;

// Edits one device template: identity and its data tags.
class DeviceTemplateEditor : public QDialog
{
    Q_OBJECT
public:
    DeviceTemplateEditor(RestGateway &gateway, DeviceTemplateForm form, QWidget *parent = nullptr);

    DeviceTemplateForm form() const;
    void addTag(const TemplateTag &tag);
    void submit();
    QString errorText() const;

private:
    // Borrowed, so the gateway has to outlive the dialog.
    RestGateway &m_gateway;
    QString m_id;
    QList<QJsonObject> m_tagRest;
    QLineEdit *m_name, *m_description;
    QComboBox *m_type, *m_driver;
    QTableWidget *m_tags;
    QLabel *m_error;
};

// "/system/templates": the server's device templates, searched, created,
// edited, cloned, published, deprecated and deleted.
class DeviceTemplateListView : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceTemplateListView(std::unique_ptr<RestGateway> gateway, QWidget *parent = nullptr);
    // Has to be defined where RestGateway and MessageBoxService are complete types, because the
    // unique_ptr members cannot destroy a forward-declared class.
    ~DeviceTemplateListView() override;

    void reload();
    const QList<QJsonObject> &templates() const { return m_templates; }
    void selectRow(int row);
    void openEditor(bool create);
    void act(OperationId operation); // publish, deprecate or clone the selected template
    void confirmDelete();

private:
    std::optional<QJsonObject> selected() const;
    void show(const RestReply &reply);
    void done(const RestReply &reply);

    std::unique_ptr<RestGateway> m_gateway;
    std::unique_ptr<MessageBoxService> m_boxes;
    QList<QJsonObject> m_templates;
    QLineEdit *m_search;
    QTableWidget *m_table;
    QLabel *m_state;
    quint64 m_generation = 0;
};

} // namespace velmora
