/*
 * Fills a combo box from one fixed table and picks an item in it by key. The table's order is the
 * order of the items, and select() relies on the last row being the catch-all with the empty key,
 * so a new category belongs above it.
 */
#include "categorybox.h"

#include <QComboBox>
#include <QCoreApplication>

namespace CategoryBox {

namespace {

// Translated where the wizard's page first named them.
const struct
{
    const char *text;
    const char *key;
} kCategories[] = {
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "网络应用"), "Network"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "社交沟通"), "Chat"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "音乐欣赏"), "Audio"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "视频播放"), "AudioVideo"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "图形图像"), "Graphics"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "游戏娱乐"), "Game"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "办公学习"), "Office"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "阅读翻译"), "Translation"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "编程开发"), "Development"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "系统管理"), "System"},
    {QT_TRANSLATE_NOOP("SetBaseInfoPage", "其他应用"), ""},
};

} // namespace

void fill(QComboBox *box)
{
    for (const auto &category : kCategories)
        box->addItem(QCoreApplication::translate("SetBaseInfoPage", category.text),
                     QString::fromLatin1(category.key));
}

void select(QComboBox *box, const QString &key)
{
    const int index = box->findData(key.isNull() ? QStringLiteral("") : key);
    // findData() gives -1 for an unknown key, and the last item is taken instead: index 10 of the
    // 11 in a box filled once.
    box->setCurrentIndex(index >= 0 ? index : box->count() - 1);
}

} // namespace CategoryBox
