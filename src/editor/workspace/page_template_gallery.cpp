/*
 * Lets the user pick a page template, or delete one, from a list filtered by category and text.
 * fill() rebuilds the list from the store at the start, on each filter change and after a
 * deletion, and each row carries its template's id. The buttons work on the id of the current row.
 * The choice is stored just before the dialog is accepted, so chosenId() stays empty after a
 * cancel.
 */
#include "editor/workspace/page_template_gallery.h"

#include "core/i18n/message_catalog.h"
#include "document/templates/page_template_store.h"
#include "editor/workspace/dialog_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

PageTemplateGallery::PageTemplateGallery(PageTemplateStore &store, DialogService &dialogs, QWidget *parent) :
    QDialog(parent),
    m_store(store),
    m_dialogs(dialogs),
    m_category(new QComboBox(this)),
    m_search(new QLineEdit(this)),
    m_list(new QListWidget(this)),
    m_empty(new QLabel(msg(QStringLiteral("template.empty")), this)),
    m_reference(new QCheckBox(msg(QStringLiteral("template.keepReference")), this)),
    m_create(new QPushButton(msg(QStringLiteral("template.create")), this)),
    m_delete(new QPushButton(msg(QStringLiteral("template.delete")), this))
{
    setObjectName(QStringLiteral("pageTemplateGallery"));
    setWindowTitle(msg(QStringLiteral("template.galleryTitle")));
    resize(560, 480);
    m_category->setObjectName(QStringLiteral("templateCategory"));
    m_category->addItem(msg(QStringLiteral("template.all")), QStringLiteral("all"));
    // The untranslated key travels as item data; fill() passes that to the store, so the filter
    // does not depend on the language.
    for (const PageTemplateStore::Category &c : PageTemplateStore::categories())
        m_category->addItem(c.icon + QLatin1Char(' ') + msg(c.messageKey), c.key);
    m_search->setObjectName(QStringLiteral("templateSearch"));
    m_search->setPlaceholderText(msg(QStringLiteral("template.search")));
    m_search->setClearButtonEnabled(true);
    m_list->setObjectName(QStringLiteral("templateList"));
    m_create->setObjectName(QStringLiteral("createFromTemplate"));
    m_create->setDefault(true);
    m_delete->setObjectName(QStringLiteral("deleteTemplate"));
    m_empty->setAlignment(Qt::AlignCenter);

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_category);
    filters->addWidget(m_search, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->addButton(m_create, QDialogButtonBox::AcceptRole);
    // The action role keeps the dialog open after a deletion, so the user can go on choosing.
    buttons->addButton(m_delete, QDialogButtonBox::ActionRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty);
    layout->addWidget(m_reference);
    layout->addWidget(buttons);

    connect(m_category, &QComboBox::currentIndexChanged, this, &PageTemplateGallery::fill);
    connect(m_search, &QLineEdit::textChanged, this, &PageTemplateGallery::fill);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] {
        const QString id = selectedId();
        m_create->setEnabled(!id.isEmpty());
        // The id's prefix decides what can be deleted: "tpl-7" enables the button, an id without
        // "tpl-" or an empty one disables it. fill() applies the same test, so the two must change
        // together.
        m_delete->setEnabled(id.startsWith(QLatin1String("tpl-")));
    });
    // Going through the button keeps one path for choosing, and click() does nothing while the
    // button is disabled.
    connect(m_list, &QListWidget::itemActivated, this, [this] { m_create->click(); });
    // The button box's accepted signal is not connected, so this is the way to accept, and it
    // needs a selected row.
    connect(m_create, &QPushButton::clicked, this, [this] {
        m_chosen = selectedId();
        if (!m_chosen.isEmpty())
            accept();
    });
    connect(m_delete, &QPushButton::clicked, this, &PageTemplateGallery::deleteSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    fill();
}

bool PageTemplateGallery::keepsReference() const
{
    return m_reference->isChecked();
}

// Gives an empty string when no row is current; the button states and the accept check rely on
// that.
QString PageTemplateGallery::selectedId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void PageTemplateGallery::fill()
{
    // Must be read before clear() drops the current row; the template with this id is selected
    // again if it passes the new filter.
    const QString keep = selectedId();
    m_list->clear();
    for (const QJsonObject &t : m_store.filtered(m_category->currentData().toString(), m_search->text())) {
        // A missing size reads as 0, so a template without a page configuration shows "0 × 0".
        const QString config = QStringLiteral("%1 × %2")
                                   .arg(t.value(u"pageConfig").toObject().value(u"width").toDouble())
                                   .arg(t.value(u"pageConfig").toObject().value(u"height").toDouble());
        QString line = t.value(u"icon").toString(QStringLiteral("📋")) + QLatin1Char(' ') + t.value(u"name").toString()
                       + QStringLiteral("   ") + config;
        if (t.value(u"source").toString() == QLatin1String("builtin"))
            line += QStringLiteral("   · ") + msg(QStringLiteral("template.builtin"));
        auto *item = new QListWidgetItem(line, m_list);
        // The id has to be set before the row becomes current, because the row change handler
        // reads it to switch the buttons.
        item->setData(Qt::UserRole, t.value(u"id").toString());
        item->setToolTip(t.value(u"description").toString());
        if (item->data(Qt::UserRole).toString() == keep)
            m_list->setCurrentItem(item);
    }
    // The former selection was filtered out or deleted, or there was none: the first row takes
    // over.
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
    m_empty->setVisible(m_list->count() == 0);
    // Set here as well, since a list that was empty and stays empty sends no row change.
    m_create->setEnabled(m_list->currentItem() != nullptr);
    m_delete->setEnabled(selectedId().startsWith(QLatin1String("tpl-")));
}

void PageTemplateGallery::deleteSelected()
{
    // Looks the template up again and gives up quietly if the store does not find it.
    const std::optional<QJsonObject> t = m_store.findTemplate(selectedId());
    if (!t)
        return;
    const QString name = t->value(u"name").toString();
    if (!m_dialogs.showConfirm(msg(QStringLiteral("template.delete")),
                               MessageCatalog::instance().translate(QStringLiteral("template.deleteConfirm"),
                                                                    {{QStringLiteral("name"), name}})))
        return;
    if (Status removed = m_store.deleteTemplate(t->value(u"id").toString()); !removed)
        m_dialogs.showError(removed.error());
    // Runs after a failure too, so the list shows what the store really holds.
    fill();
}

} // namespace velmora
