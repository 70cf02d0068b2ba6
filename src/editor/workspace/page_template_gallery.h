#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmora {

class DialogService;
class PageTemplateStore;

// The "+" gallery of the page tabs: templates by category and search, the
// user's own deletable; a double click or "Create page" chooses one.
class PageTemplateGallery : public QDialog
{
    Q_OBJECT
public:
    PageTemplateGallery(PageTemplateStore &store, DialogService &dialogs, QWidget *parent = nullptr);

    QString chosenId() const { return m_chosen; }
    bool keepsReference() const;

private:
    void fill();
    void deleteSelected();
    QString selectedId() const;

    PageTemplateStore &m_store;
    DialogService &m_dialogs;
    QComboBox *m_category;
    QLineEdit *m_search;
    QListWidget *m_list;
    QLabel *m_empty;
    QCheckBox *m_reference;
    QPushButton *m_create;
    QPushButton *m_delete;
    QString m_chosen;
};

} // namespace velmora
