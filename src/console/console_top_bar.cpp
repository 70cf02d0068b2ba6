/*
 * Lays out the console's top bar and reports what the user picks through signals; only the theme
 * and language choices are applied here directly. The menu entries are kept as data, so they can
 * be rebuilt when the menu or the language changes. Each entry gets both a button and a line in
 * the overflow menu, and fitEntries() then decides by width which buttons show and whether the
 * overflow button is needed. The texts are set in retranslate(), which the constructor calls last.
 */
#include "console/console_top_bar.h"

#include "core/i18n/message_catalog.h"
#include "theme/theme_manager.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace velmora {

namespace {

// The codes are stored as item data and also complete the label keys, as in "language.en-US".
const char *const LANGUAGES[] = {"zh-CN", "en-US"};

QToolButton *flatButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumHeight(32);
    return button;
}

} // namespace

ConsoleTopBar::ConsoleTopBar(ThemeManager *theme, QWidget *parent) : QFrame(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("consoleTopBar"));
    setFixedHeight(HEIGHT);
    setFrameShape(QFrame::NoFrame);
    // Entry menus open on click; the arrow would crowd the labels.
    setStyleSheet(
        QStringLiteral("QToolButton { padding: 4px 8px; } QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);

    m_brand = new QLabel(this);
    m_brand->setObjectName(QStringLiteral("consoleBrand"));
    QFont brandFont = m_brand->font();
    brandFont.setPixelSize(18);
    brandFont.setBold(true);
    m_brand->setFont(brandFont);
    row->addWidget(m_brand);
    row->addSpacing(16);

    m_entriesBox = new QWidget(this);
    // The ignored width keeps long menus from forcing the window wider. The box takes what the row
    // has left, and fitEntries() measures against that.
    m_entriesBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_entries = new QHBoxLayout(m_entriesBox);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(2);
    row->addWidget(m_entriesBox, 1);
    m_more = flatButton(this);
    m_more->setText(QStringLiteral("⋯"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    // This menu lives as long as the button; rebuildEntries() refills it.
    m_more->setMenu(new QMenu(m_more));
    row->addWidget(m_more);

    m_editor = flatButton(this);
    m_knowledge = flatButton(this);
    row->addWidget(m_editor);
    row->addWidget(m_knowledge);

    m_themeBox = new QComboBox(this);
    m_themeBox->setObjectName(QStringLiteral("themeSelector"));
    m_themeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(m_themeBox);
    m_languageBox = new QComboBox(this);
    m_languageBox->setObjectName(QStringLiteral("languageSelector"));
    m_languageBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The items get only their locale codes here; retranslate() adds the texts.
    for (const char *locale : LANGUAGES)
        m_languageBox->addItem(QString(), QString::fromLatin1(locale));
    row->addWidget(m_languageBox);

    m_avatar = new QLabel(this);
    m_avatar->setObjectName(QStringLiteral("userAvatar"));
    m_avatar->setFixedSize(32, 32);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setStyleSheet(QStringLiteral(
        "QLabel#userAvatar { background: #409eff; color: white; border-radius: 16px; font-weight: bold; }"));
    row->addWidget(m_avatar);
    m_user = flatButton(this);
    m_user->setObjectName(QStringLiteral("userMenuButton"));
    m_user->setPopupMode(QToolButton::InstantPopup);
    m_userMenu = new QMenu(m_user);
    m_user->setMenu(m_userMenu);
    row->addWidget(m_user);

    connect(m_editor, &QToolButton::clicked, this, &ConsoleTopBar::editorRequested);
    connect(m_knowledge, &QToolButton::clicked, this, &ConsoleTopBar::knowledgeRequested);
    // The activated signal comes from a user's choice and not from setCurrentIndex(), so refilling
    // the box does not set a theme.
    connect(m_themeBox, &QComboBox::activated, this, [this](int index) {
        if (m_theme)
            m_theme->setTheme(m_themeBox->itemData(index).toString());
    });
    connect(m_languageBox, &QComboBox::activated, this,
            [this](int index) { MessageCatalog::instance().setLocale(m_languageBox->itemData(index).toString()); });
    if (m_theme)
        connect(m_theme, &ThemeManager::themeChanged, this, &ConsoleTopBar::fillThemes);
    // This must come last, as it touches every labelled widget and the user menu.
    retranslate();
}

void ConsoleTopBar::setMenu(const MenuTree &topbarEntries)
{
    // The copy lets a language change rebuild the entries without asking for the menu again.
    m_menu = topbarEntries;
    rebuildEntries();
}

// Places the widget just before the theme selector, so several indicators appear in the order they
// were added. The cast holds because the constructor installs a QHBoxLayout.
void ConsoleTopBar::addIndicator(QWidget *indicator)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    indicator->setParent(this);
    row->insertWidget(row->indexOf(m_themeBox), indicator);
}

void ConsoleTopBar::setUser(const QString &name)
{
    m_userName = name;
    // The avatar shows the first letter in upper case: "alice" gives "A", and an empty name leaves
    // it blank.
    m_avatar->setText(name.left(1).toUpper());
    m_user->setText(name);
}

// Lists an entry's direct children as actions; deeper levels are not shown. The parent owns the
// menu, so the button and the overflow menu each need one of their own.
QMenu *ConsoleTopBar::entryMenu(const MenuItem &entry, QWidget *parent)
{
    auto *menu = new QMenu(msg(entry.labelKey), parent);
    for (const MenuItem &child : entry.children) {
        const QString path = child.fullPath();
        menu->addAction(msg(child.labelKey), this, [this, path] { emit entryClicked(path); });
    }
    return menu;
}

void ConsoleTopBar::rebuildEntries()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QMenu *overflow = m_more->menu();
    overflow->clear();
    for (const MenuItem &entry : m_menu) {
        QToolButton *button = flatButton(m_entriesBox);
        button->setText(msg(entry.labelKey));
        const QString path = entry.fullPath();
        // An entry without children navigates on click; one with children only opens its menu, and
        // its own path is not used.
        if (entry.children.empty()) {
            connect(button, &QToolButton::clicked, this, [this, path] { emit entryClicked(path); });
            overflow->addAction(msg(entry.labelKey), this, [this, path] { emit entryClicked(path); });
        } else {
            button->setPopupMode(QToolButton::InstantPopup);
            button->setMenu(entryMenu(entry, button));
            overflow->addMenu(entryMenu(entry, overflow));
        }
        m_entries->addWidget(button);
    }
    m_entries->addStretch();
    fitEntries();
}

// Shows the leading entries that fit. With 200 pixels, a spacing of 2 and buttons of 80, 90 and
// 70, the running widths are 82, 174 and 246, so the third is hidden and the overflow button
// appears.
void ConsoleTopBar::fitEntries()
{
    // Entries that don't fit are hidden; the overflow button lists every entry then.
    const int available = m_entriesBox->width();
    int used = 0;
    bool clipped = false;
    for (int i = 0; i < m_entries->count(); ++i) {
        QWidget *w = m_entries->itemAt(i)->widget();
        if (!w)
            continue;
        // The widget is asked for its size, not the layout item, because the item of a hidden
        // widget reports an empty size and the entry could not come back properly.
        used += w->sizeHint().width() + m_entries->spacing();
        // After the first entry that does not fit, later ones stay hidden even if they are narrow,
        // so the visible entries keep the menu's order without gaps.
        const bool fits = !clipped && used <= available;
        clipped = clipped || !fits;
        w->setVisible(fits);
    }
    m_more->setVisible(clipped);
}

void ConsoleTopBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitEntries();
}

// Runs on theme and language changes, since it sets both the selection and the translated names.
// The item data keeps the untranslated name, which setTheme() needs. Without a theme manager the
// box stays empty.
void ConsoleTopBar::fillThemes()
{
    const QSignalBlocker block(m_themeBox);
    m_themeBox->clear();
    if (!m_theme)
        return;
    for (const QString &name : m_theme->getAvailableThemeNames()) {
        m_themeBox->addItem(msg(QStringLiteral("theme.names.") + name), name);
        if (name == m_theme->getCurrentThemeName())
            m_themeBox->setCurrentIndex(m_themeBox->count() - 1);
    }
}

void ConsoleTopBar::retranslate()
{
    m_brand->setText(msg(QStringLiteral("system.layout.brand")));
    m_editor->setText(msg(QStringLiteral("system.layout.editor")));
    m_knowledge->setText(msg(QStringLiteral("system.nav.knowledge")));
    m_more->setToolTip(msg(QStringLiteral("system.layout.more")));
    m_themeBox->setToolTip(msg(QStringLiteral("theme.title")));
    m_languageBox->setToolTip(msg(QStringLiteral("language.title")));
    {
        const QSignalBlocker block(m_languageBox);
        for (int i = 0; i < m_languageBox->count(); ++i) {
            const QString locale = m_languageBox->itemData(i).toString();
            m_languageBox->setItemText(i, msg(QStringLiteral("language.") + locale));
            // The selection follows the catalog, so a locale set elsewhere shows up here as well.
            if (locale == MessageCatalog::instance().getLocale())
                m_languageBox->setCurrentIndex(i);
        }
    }
    fillThemes();
    // The actions are made anew for the new texts; without clearing, each language change would
    // add two more.
    m_userMenu->clear();
    m_userMenu->addAction(msg(QStringLiteral("system.layout.userSettings")), this, &ConsoleTopBar::profileRequested);
    m_userMenu->addAction(msg(QStringLiteral("system.layout.logout")), this, &ConsoleTopBar::logoutRequested);
    // Entry labels are translated while the buttons are built, so they have to be rebuilt, which
    // also refits them to the new text widths.
    rebuildEntries();
}

} // namespace velmora
