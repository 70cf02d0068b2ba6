/*
 * Shows the user's initial and name beside a popup menu. setUser() stores the record and
 * retranslate() derives the visible texts from it, so a new user and a new language take the same
 * path. Menu choices leave as signals for the owner to handle.
 */
#include "editor/workspace/user_menu.h"

#include "core/i18n/message_catalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace velmora {

UserMenu::UserMenu(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("userMenu"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_avatar = new QLabel(this);
    m_avatar->setObjectName(QStringLiteral("userAvatar"));
    m_avatar->setFixedSize(28, 28);
    m_avatar->setAlignment(Qt::AlignCenter);
    // The radius is half the fixed 28 pixel size, which makes the label a circle.
    m_avatar->setStyleSheet(QStringLiteral(
        "QLabel#userAvatar { background: #409eff; color: white; border-radius: 14px; font-weight: bold; }"));
    row->addWidget(m_avatar);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("userMenuButton"));
    m_button->setAutoRaise(true);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setMenu(new QMenu(m_button));
    row->addWidget(m_button);
    connect(&MessageCatalog::instance(), &MessageCatalog::localeChanged, this, &UserMenu::retranslate);
    // Needs the button's menu to be set already, since it fills that menu.
    retranslate();
}

QString UserMenu::displayName(const QJsonObject &user)
{
    // Names are trimmed first, so a display name of blanks falls through to the user name.
    for (const char *key : {"displayName", "username"}) {
        const QString name = user.value(QLatin1String(key)).toString().trimmed();
        if (!name.isEmpty())
            return name;
    }
    return msg(QStringLiteral("userInfo.admin"));
}

QString UserMenu::avatarText(const QString &name)
{
    return name.left(1).toUpper();
}

void UserMenu::setUser(const QJsonObject &user)
{
    m_user = user;
    retranslate();
}

QString UserMenu::shownName() const
{
    return m_button->text();
}

QString UserMenu::avatar() const
{
    return m_avatar->text();
}

void UserMenu::retranslate()
{
    const QString name = displayName(m_user);
    m_avatar->setText(avatarText(name));
    m_button->setText(name);
    QMenu *menu = m_button->menu();
    // Clearing first keeps the entries from piling up, as this runs again for each language or
    // user change.
    menu->clear();
    menu->addAction(msg(QStringLiteral("userInfo.profile")), this, &UserMenu::profileRequested);
    menu->addAction(msg(QStringLiteral("userInfo.logout")), this, &UserMenu::logoutRequested);
}

} // namespace velmora
