/*
 * Shows the form for creating or editing a project and sends it to the server. submit() collects
 * the fields, validates them, saves the project through the store and then uploads the cover, if a
 * file was chosen. The cover is a separate request because its address needs the project id, which
 * a new project gets from the create reply. The error label and the Save button follow this path:
 * submitting disables Save, and fail() enables it again with a message.
 */
#include "console/projects/project_dialog.h"

#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

QLineEdit *limitedEdit(const QString &text, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// An edited project fills the fields from its record, a new one starts from the form's defaults.
// Store and gateway are held as references, so both must outlive the dialog.
ProjectDialog::ProjectDialog(ProjectStore &store, RestGateway &gateway, const QJsonObject &project,
                             PickLocation pick, QWidget *parent) :
    QDialog(parent),
    m_store(store),
    m_gateway(gateway),
    m_id(project_record::id(project)),
    m_pick(std::move(pick))
{
    setObjectName(QStringLiteral("projectDialog"));
    setWindowTitle(msg(creating() ? QStringLiteral("system.projects.createTitle")
                                  : QStringLiteral("system.projects.editTitle")));
    const ProjectForm f = creating() ? ProjectForm{} : ProjectForm::fromProject(project);
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = limitedEdit(f.name, ProjectForm::NAME_LIMIT, this);
    m_name->setObjectName(QStringLiteral("projectNameEdit"));
    // The name cannot be changed after creation, but the field stays visible and is still read by
    // form().
    if (!creating()) {
        m_name->setReadOnly(true);
        m_name->setToolTip(msg(QStringLiteral("system.projects.nameReadonly")));
    }
    form->addRow(msg(QStringLiteral("system.projects.name")) + QStringLiteral(" *"), m_name);
    m_pid = limitedEdit(f.pid, ProjectForm::CODE_LIMIT, this);
    m_pid->setObjectName(QStringLiteral("projectPidEdit"));
    m_pid->setPlaceholderText(msg(QStringLiteral("system.projects.pidHint")));
    // The field exists when editing too, since form() reads it without a check. It is merely
    // hidden and gets no row.
    if (creating())
        form->addRow(msg(QStringLiteral("system.projects.pid")), m_pid);
    else
        m_pid->hide();
    m_version = limitedEdit(f.version, ProjectForm::VERSION_LIMIT, this);
    form->addRow(msg(QStringLiteral("system.projects.version")), m_version);
    m_address = limitedEdit(f.address, ProjectForm::ADDRESS_LIMIT, this);
    form->addRow(msg(QStringLiteral("system.projects.address")), m_address);
    auto *where = new QHBoxLayout;
    m_longitude = limitedEdit(f.longitude, ProjectForm::COORDINATE_LIMIT, this);
    m_longitude->setPlaceholderText(msg(QStringLiteral("system.projects.longitude")));
    m_latitude = limitedEdit(f.latitude, ProjectForm::COORDINATE_LIMIT, this);
    m_latitude->setPlaceholderText(msg(QStringLiteral("system.projects.latitude")));
    where->addWidget(m_longitude);
    where->addWidget(m_latitude);
    // Without a pick function there is no map button. The function works on local copies, so a
    // cancelled pick leaves both fields as they were.
    if (m_pick) {
        auto *pickButton = new QPushButton(msg(QStringLiteral("system.projects.pickOnMap")), this);
        connect(pickButton, &QPushButton::clicked, this, [this] {
            QString lng = m_longitude->text(), lat = m_latitude->text();
            if (m_pick(this, lng, lat)) {
                m_longitude->setText(lng);
                m_latitude->setText(lat);
            }
        });
        where->addWidget(pickButton);
    }
    form->addRow(msg(QStringLiteral("system.projects.longitude")) + QStringLiteral(" / ")
                     + msg(QStringLiteral("system.projects.latitude")),
                 where);
    m_owner = limitedEdit(f.owner, ProjectForm::OWNER_LIMIT, this);
    form->addRow(msg(QStringLiteral("system.projects.owner")), m_owner);
    m_description = new QPlainTextEdit(f.description, this);
    // Room for three lines plus 12 pixels: with a line spacing of 16 that makes 60.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 3 + 12);
    form->addRow(msg(QStringLiteral("system.projects.description")), m_description);
    m_enabled = new QCheckBox(msg(QStringLiteral("system.projects.enabledField")), this);
    m_enabled->setChecked(f.enabled);
    form->addRow(QString(), m_enabled);

    auto *coverRow = new QHBoxLayout;
    m_cover = new QLabel(this);
    m_cover->setFixedSize(96, 64);
    m_cover->setFrameShape(QFrame::StyledPanel);
    m_cover->setAlignment(Qt::AlignCenter);
    coverRow->addWidget(m_cover);
    auto *choose = new QPushButton(msg(QStringLiteral("system.projects.chooseCover")), this);
    connect(choose, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, msg(QStringLiteral("system.projects.cover")), {},
                                                          QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.svg)"));
        if (path.isEmpty())
            return;
        const QString refusal = chooseCover(path);
        // chooseCover() answers a message key, which is translated here. An accepted file also
        // clears an earlier error.
        m_error->setText(refusal.isEmpty() ? QString() : msg(refusal));
    });
    coverRow->addWidget(choose);
    auto *remove = new QPushButton(msg(QStringLiteral("system.projects.removeCover")), this);
    connect(remove, &QPushButton::clicked, this, [this] {
        m_coverBytes.clear();
        m_cover->clear();
    });
    coverRow->addWidget(remove);
    coverRow->addStretch();
    form->addRow(msg(QStringLiteral("system.projects.cover")), coverRow);
    root->addLayout(form);

    m_error = view_kit::errorLabel(this);
    m_error->setObjectName(QStringLiteral("projectDialogError"));
    root->addWidget(m_error);
    QDialogButtonBox *buttons = view_kit::saveCancel(this, [this] { submit(); });
    // Found by object name, so the button made by view_kit must be called "dialogSave". submit()
    // and fail() use the pointer without a null check.
    m_save = buttons->findChild<QPushButton *>(QStringLiteral("dialogSave"));
    root->addWidget(buttons);
    resize(520, sizeHint().height());
}

// Copies the widgets' contents as they stand; checking them is left to validate().
ProjectForm ProjectDialog::form() const
{
    ProjectForm f;
    f.name = m_name->text();
    f.pid = m_pid->text();
    f.version = m_version->text();
    f.address = m_address->text();
    f.longitude = m_longitude->text();
    f.latitude = m_latitude->text();
    f.owner = m_owner->text();
    f.description = m_description->toPlainText();
    f.enabled = m_enabled->isChecked();
    return f;
}

QString ProjectDialog::errorText() const
{
    return m_error->text();
}

// Takes a file as the new cover and answers an empty string, or the key of the message that says
// why it was refused. Type and size are checked before the file is opened, so a file that is too
// large is not read into memory. A file that cannot be opened is reported with the image type
// message.
QString ProjectDialog::chooseCover(const QString &filePath)
{
    QFile file(filePath);
    const QString type = QMimeDatabase().mimeTypeForFile(filePath).name();
    QString refusal = ProjectForm::checkCoverImage(type, QFileInfo(filePath).size());
    if (refusal.isEmpty() && !file.open(QIODevice::ReadOnly))
        refusal = QStringLiteral("system.projects.errorImageType");
    if (!refusal.isEmpty()) {
        // A refused choice leaves no picture behind.
        m_coverBytes.clear();
        // This also clears a picture shown by setCurrentCover().
        m_cover->clear();
        return refusal;
    }
    // The original bytes are kept for the upload along with name and type; the scaled pixmap
    // serves the preview alone.
    m_coverBytes = file.readAll();
    m_coverName = QFileInfo(filePath).fileName();
    m_coverType = type;
    QPixmap preview;
    preview.loadFromData(m_coverBytes);
    // Fits the whole picture into the 96 by 64 label: 300 by 100 becomes 96 by 32.
    m_cover->setPixmap(preview.scaled(m_cover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return {};
}

// Shows the cover the project already has. A picture that arrives after the user chose a file is
// ignored. The bytes are not stored, so saving does not upload the existing cover again.
void ProjectDialog::setCurrentCover(const QPixmap &picture)
{
    if (m_coverBytes.isEmpty() && !picture.isNull())
        m_cover->setPixmap(picture.scaled(m_cover->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Ends an attempt: shows the reason and makes Save usable again, without which the user could not
// retry after submit() disabled it.
void ProjectDialog::fail(const QString &text)
{
    m_error->setText(text);
    m_save->setEnabled(true);
}

void ProjectDialog::uploadCover(const QString &projectId, std::function<void(bool ok)> done)
{
    // No chosen file counts as success, and done runs before this method returns. Both save paths
    // can therefore call this without asking whether there is a cover.
    if (m_coverBytes.isEmpty()) {
        done(true);
        return;
    }
    OperationArgs args;
    args.path.insert(QStringLiteral("projectId"), projectId);
    args.parts.append({QStringLiteral("file"), m_coverBytes, m_coverName, m_coverType});
    args.silent = true;
    m_gateway.call(api::projectApi::uploadImage, args, this,
                   [done = std::move(done)](const RestReply &reply) { done(reply.ok); });
}

void ProjectDialog::submit()
{
    const ProjectForm f = form();
    // validate() answers a message key, empty when the form is fine. Nothing has been sent at this
    // point.
    if (const QString key = f.validate(creating()); !key.isEmpty()) {
        fail(msg(key));
        return;
    }
    m_error->setText(msg(QStringLiteral("system.projects.submitting")));
    // Blocks a second click while the request runs, which could otherwise create the project
    // twice.
    m_save->setEnabled(false);
    if (creating()) {
        m_store.createProject(f.createBody(), [this](bool ok, const QJsonObject &project, const QString &error) {
            if (!ok) {
                // The server's own text is preferred, with a general message when it sent none.
                fail(error.isEmpty() ? msg(QStringLiteral("system.projects.errorGeneric")) : error);
                return;
            }
            const QString code = project_record::id(project);
            // The project exists by now, so a failed upload is logged and the dialog closes all
            // the same. Keeping it open would invite another Save, and that would send a second
            // create request.
            uploadCover(code, [this, code](bool uploaded) {
                if (!uploaded)
                    qWarning().noquote() << "[ProjectListView] Project image upload failed:" << code;
                // The dialog is closed before created() goes out, so a listener may open something
                // else without this one in front.
                accept();
                emit created(code);
            });
        });
        return;
    }
    // Unlike creation, an edit shows one fixed message for any failure and does not pass on the
    // server's text.
    m_store.updateProject(m_id, f.updateBody(), [this](bool ok, const QJsonObject &, const QString &) {
        if (!ok) {
            fail(msg(QStringLiteral("system.projects.errorSaveFailed")));
            return;
        }
        uploadCover(m_id, [this](bool uploaded) {
            // Here the dialog stays open, since saving again repeats the update of the same
            // project and then retries the upload.
            if (!uploaded) {
                fail(msg(QStringLiteral("system.projects.errorSaveFailed")));
                return;
            }
            m_error->setStyleSheet(QStringLiteral("color:#52c41a"));
            m_error->setText(msg(QStringLiteral("system.projects.successSaved")));
            // Leaves the green success text readable for 1.5 seconds before closing. Save stays
            // disabled during that time. With the dialog as context, the timer does nothing if the
            // dialog is destroyed first.
            QTimer::singleShot(1500, this, &QDialog::accept);
        });
    });
}

} // namespace velmora
