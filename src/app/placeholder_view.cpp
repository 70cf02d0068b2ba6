/*
 * Builds a centred card with a route's title, a note that the view is not available yet, and the
 * full path. The constructor creates the labels and leaves the translated ones empty;
 * retranslate() fills them, once at the end of construction and again on each language change. It
 * can do so because the widget keeps its own copy of the route.
 */
#include "app/placeholder_view.h"

#include "app/app_text.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

namespace {

struct FixedTitle
{
    // Compared with the route record's view key.
    const char *view;
    const char *english;
    // Holds UTF-8, so it must be decoded with fromUtf8(), unlike the Latin-1 English text.
    const char *chinese;
};

// Routes outside the console have no title key of their own.
constexpr FixedTitle FIXED_TITLES[] = {
    {"login", "Sign in", "登录"},
    {"editor", "Page Editor", "页面编辑器"},
    {"preview", "Page Preview", "页面预览"},
};

// Any locale other than "en-US" gets the built-in Chinese texts.
bool english()
{
    return AppText::locale() == QLatin1String("en-US");
}

} // namespace

QString PlaceholderView::titleFor(const RouteMatch &route)
{
    if (!route.record)
        return {};
    for (const FixedTitle &t : FIXED_TITLES) {
        if (route.record->view == QLatin1String(t.view))
            return english() ? QString::fromLatin1(t.english) : QString::fromUtf8(t.chinese);
    }
    // The record's title goes along with the key, or the path if that title is empty, so there is
    // still something to show.
    return AppText::text(route.record->titleKey, route.record->title.isEmpty() ? route.path : route.record->title);
}

PlaceholderView::PlaceholderView(const RouteMatch &route, QWidget *parent) : QWidget(parent), m_route(route)
{
    setObjectName(QStringLiteral("placeholderView"));
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // The rules select by object name, so the names set below must match them.
    setStyleSheet(QStringLiteral(
        // Palette roles, so the placeholder follows the colour theme.
        "QWidget#placeholderView { background: palette(window); }"
        "QFrame#placeholderCard { background: palette(base); border: 1px solid palette(mid); border-radius: 8px; }"
        "QLabel#placeholderTitle { color: palette(window-text); font-size: 22px; font-weight: 600; }"
        "QLabel#placeholderNote { color: palette(text); font-size: 14px; }"
        "QLabel#placeholderPath { color: palette(placeholder-text); font-size: 12px; }"));

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("placeholderCard"));
    card->setMinimumWidth(420);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(40, 32, 40, 32);
    cardLayout->setSpacing(12);

    m_titleLabel = new QLabel(card);
    m_titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
    m_noteLabel = new QLabel(card);
    m_noteLabel->setObjectName(QStringLiteral("placeholderNote"));
    auto *path = new QLabel(route.fullPath(), card);
    path->setObjectName(QStringLiteral("placeholderPath"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel *label : {m_titleLabel, m_noteLabel, path}) {
        label->setAlignment(Qt::AlignHCenter);
        cardLayout->addWidget(label);
    }

    auto *outer = new QVBoxLayout(this);
    // Stretches of 1 and 2 put the card above the middle: of 300 spare pixels, 100 go above it and
    // 200 below.
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(2);

    // Must follow the creation of both labels, since it writes to them.
    retranslate();
    connect(&AppText::notifier(), &AppTextNotifier::languageChanged, this, &PlaceholderView::retranslate);
}

void PlaceholderView::retranslate()
{
    m_title = titleFor(m_route);
    m_titleLabel->setText(m_title);
    m_noteLabel->setText(
        AppText::text(QStringLiteral("common.notAvailableYet"),
                      english() ? QStringLiteral("This view is not available yet") : QStringLiteral("此功能尚未提供")));
}

} // namespace velmora
