/*
 * Declares the widget that maintains a single project, whose id is fixed at construction. Server
 * requests go through the gateway it owns, while navigation and file choice are handed to the
 * Hooks. Outcomes can be read back as plain values through record, resultText and diagnosisText.
 */
#pragma once

#include "console/projects/project_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace velmora {

class MessageBoxService;
class ProjectStore;
class RestGateway;

// "/system/projects/:projectId/manage": one project's identity and storage,
// its version, diagnosis and repair, and export/import of the project or its
// pages as zip archives.
class ProjectManageView : public QWidget
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void(const QString &path)> navigate;
        // Native file dialogs; tests answer them directly. Empty answer: cancelled.
        std::function<QString(QWidget *parent, const QString &suggestedName)> saveFileName;
        std::function<QString(QWidget *parent)> openFileName;
    };

    // Takes ownership of the gateway, so each view needs one of its own.
    ProjectManageView(std::unique_ptr<RestGateway> gateway, const QString &projectId, Hooks hooks,
                      QWidget *parent = nullptr);
    // Declared here and defined elsewhere because unique_ptr needs the complete RestGateway and
    // MessageBoxService to delete them, and this header only forward-declares both.
    ~ProjectManageView() override;

    void reload();
    void saveVersion(const QString &version);
    void runDiagnosis();
    void repairAll();
    void exportArchive(bool pagesOnly);
    void importArchive(bool pagesOnly);

    QJsonObject record() const { return m_record; }
    QString resultText() const;
    QString diagnosisText() const;

private:
    void showRecord();
    void diagnose(const QString &prefix);
    void buildInfoTab(QWidget *tab);
    void buildDiagnosisTab(QWidget *tab);
    void buildTransferTab(QWidget *tab);
    void setResult(const QString &text, bool ok);
    void startProgress();
    void stopProgress();

    std::unique_ptr<RestGateway> m_gateway;
    // A ProjectStore keeps just a reference to its gateway, so a gateway handed to one has to
    // outlive its use.
    ProjectStore *m_store;
    QString m_projectId;
    Hooks m_hooks;
    std::unique_ptr<MessageBoxService> m_boxes;
    QJsonObject m_record;
    QJsonArray m_users;
    // These four pointers have no default, so the constructor must set them before anything reads
    // them; the widget pointers further down start as null.
    QLabel *m_title;
    QLabel *m_loadError;
    QPushButton *m_retry;
    QTabWidget *m_tabs;
    QFormLayout *m_info = nullptr;
    QLineEdit *m_version = nullptr;
    QLabel *m_versionMessage = nullptr;
    QLabel *m_diagnosis = nullptr;
    QCheckBox *m_includePages = nullptr;
    QCheckBox *m_includeDb = nullptr;
    QComboBox *m_importType = nullptr;
    QLabel *m_result = nullptr;
    QProgressDialog *m_progress = nullptr;
};

} // namespace velmora
