#include "shell/view/TTitleListAccessible.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include "resources/CommandIds.h"
#include "tests/shell/view/ViewHarness.h"

namespace {

// What a screen reader reads of the list: each item's name, and which are selected.
std::vector<std::string> Items(QAccessibleInterface& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.childCount(); ++i) {
        QAccessibleInterface* item = list.child(i);
        if (!item)
            return { "no item " + std::to_string(i) };
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->parent(), &list);
        EXPECT_EQ(list.indexOfChild(item), i);
        items.push_back(
            item->text(QAccessible::Name).toStdString() + (item->state().selected ? " *" : ""));
    }
    return items;
}

} // namespace

// In-process, through Qt's accessibility interfaces: what the AT-SPI bridge hands on (the
// bridge itself and its events are checked under X by tests/shell/view/atspi-check.py).
TEST(TTitleListAccessibleTest, TitlesAreItemsWithNamesAndSelection)
{
    {
        TViewHarness h({ { "alpha", "one" }, { "beta", "two" }, { "gamma", "three" } });
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&h.List());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(list->text(QAccessible::Name), u"Note titles"_qs);
        EXPECT_EQ(Items(*list), (std::vector<std::string> { "alpha *", "beta", "gamma" }));

        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(&h.Editor());
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->role(), QAccessible::EditableText);
        EXPECT_EQ(editor->text(QAccessible::Name), u"Note text"_qs);
        EXPECT_EQ(editor->text(QAccessible::Description), u"alpha"_qs);

        // Walking the list by keys moves the selection and the focus with it.
        h.List().setFocus();
        QTest::keyClick(&h.List(), Qt::Key_Down);
        EXPECT_EQ(Items(*list), (std::vector<std::string> { "alpha", "beta *", "gamma" }));
        EXPECT_TRUE(list->child(1)->state().focused);
        EXPECT_EQ(editor->text(QAccessible::Description), u"beta"_qs);

        // A child found by its place on the screen.
        const QRect rect = list->child(2)->rect();
        QAccessibleInterface* at = list->childAt(rect.center().x(), rect.center().y());
        ASSERT_TRUE(at);
        EXPECT_EQ(at->text(QAccessible::Name), u"gamma"_qs);

        // The items follow the notes.
        h.Desktop.Answers.push_back(IDYES);
        h.Command(CM_NOTEDELETE);
        EXPECT_EQ(Items(*list), (std::vector<std::string> { "alpha", "gamma *" }));
        h.Forms.Inputs.push_back("delta");
        h.Command(CM_NOTEADD);
        EXPECT_EQ(Items(*list), (std::vector<std::string> { "alpha", "delta *", "gamma" }));
    }
}
