/*
 * Checks that TranslatedTexts rewrites the texts of a button, a combo box and a form label when
 * the catalog's locale changes, and keeps working after one of those widgets is deleted. The test
 * registers two small tables under a key of its own, binds the widgets while the locale is zh-CN,
 * then switches to en-US and back.
 */
#include "editor/settings/translated_texts.h"
#include "core/i18n/message_catalog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(TranslatedTexts, FollowTheLanguageUntilTheirWidgetsAreGone)
{
    // The catalog is one shared instance, so the tables and the last locale outlast this test.
    MessageCatalog &catalog = MessageCatalog::instance();
    const auto table = [](const char *yes, const char *no) {
        return QJsonObject{
            {QStringLiteral("translatedTextsTest"), QJsonObject{{QStringLiteral("yes"), QString::fromUtf8(yes)},
                                                                {QStringLiteral("no"), QString::fromUtf8(no)}}}};
    };
    catalog.registerLocaleMessages(QStringLiteral("en-US"), table("Yes", "No"));
    catalog.registerLocaleMessages(QStringLiteral("zh-CN"), table("是", "否"));
    catalog.setLocale(QStringLiteral("zh-CN"));

    QWidget owner;
    auto *texts = new TranslatedTexts(&owner);
    auto *form = new QFormLayout(&owner);
    auto *button = new QPushButton(&owner);
    auto *combo = new QComboBox(&owner);
    // Two blank items for comboItems to fill, one for each key.
    combo->addItems({QString(), QString()});
    texts->button(button, QStringLiteral("translatedTextsTest.yes"));
    texts->comboItems(combo, {QStringLiteral("translatedTextsTest.yes"), QStringLiteral("translatedTextsTest.no")});
    texts->addRow(form, QStringLiteral("translatedTextsTest.no"), new QWidget(&owner));
    auto *rowLabel = qobject_cast<QLabel *>(form->itemAt(0, QFormLayout::LabelRole)->widget());
    // Stops here if the label isn't a QLabel, before the pointer is used.
    ASSERT_NE(rowLabel, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("是"));
    EXPECT_EQ(rowLabel->text(), QStringLiteral("否"));

    catalog.setLocale(QStringLiteral("en-US"));
    EXPECT_EQ(button->text(), QStringLiteral("Yes"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("No"));
    EXPECT_EQ(rowLabel->text(), QStringLiteral("No"));

    // Deleting a child takes it out of owner, so owner won't delete it again.
    delete button; // a widget that went first is skipped, not touched
    catalog.setLocale(QStringLiteral("zh-CN"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("是"));
}

} // namespace
} // namespace velmora
