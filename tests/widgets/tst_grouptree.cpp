// The rights tick tree: how a tick travels down to enabled children and up
// through the ancestors, and the expand/collapse menu of a group.

#include "widgets/widget_playback_grouptree.h"

#include "support/testhome.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

namespace {

// G > A (a0, a1, a2 disabled), B (b0 disabled, b1). The states read in that
// order: x ticked, o unticked, - partly ticked.
struct Tree
{
    // Each item gets its flags from add() first. For a2 and b0 the later setFlags replaces the
    // whole set, which drops Qt::ItemIsEnabled and makes them the disabled leaves, while the box
    // itself stays.
    Tree()
    {
        auto *group = add(nullptr, QStringLiteral("G"));
        auto *a = add(group, QStringLiteral("A"));
        add(a, QStringLiteral("a0"));
        add(a, QStringLiteral("a1"));
        add(a, QStringLiteral("a2"))->setFlags(Qt::ItemIsUserCheckable);
        auto *b = add(group, QStringLiteral("B"));
        add(b, QStringLiteral("b0"))->setFlags(Qt::ItemIsUserCheckable);
        add(b, QStringLiteral("b1"));
    }
    // A null parent makes a top-level item, any other makes a child. The name is also the key in
    // items, so it must be unique in the tree: a second item of the same name would replace the
    // first in the hash.
    QTreeWidgetItem *add(QTreeWidgetItem *parent, const QString &name)
    {
        auto *item = parent ? new QTreeWidgetItem(parent, {name})
                            : new QTreeWidgetItem(&tree, {name});
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setCheckState(0, Qt::Unchecked);
        items.insert(name, item);
        return item;
    }
    // The order comes from the fixed name list, since a QHash has none. The result always has
    // eight characters, for example "-xxxoooo" for G partly, A, a0 and a1 ticked and the rest
    // unticked.
    QString states() const
    {
        QString out;
        for (const char *name : {"G", "A", "a0", "a1", "a2", "B", "b0", "b1"}) {
            const Qt::CheckState s = items.value(QLatin1String(name))->checkState(0);
            out += s == Qt::Checked ? QLatin1Char('x') : s == Qt::Unchecked ? QLatin1Char('o')
                                                                            : QLatin1Char('-');
        }
        return out;
    }
    Widget_Playback_GroupTree tree;
    // Plain pointers for lookup by name; the items belong to the tree widget and die with it.
    QHash<QString, QTreeWidgetItem *> items;
};

} // namespace

class TestGroupTree : public QObject
{
    Q_OBJECT
private slots:
    void ticks_data();
    void ticks();
    void partTickSaysHowMuch_data();
    void partTickSaysHowMuch();
    void menuExpandsAndCollapsesTheGroup();
};

void TestGroupTree::ticks_data()
{
    QTest::addColumn<QStringList>("steps"); // item and +, - or ~ (partly)
    QTest::addColumn<QString>("states");    // G A a0 a1 a2 B b0 b1
    // A passes its tick to a0 and a1 but not to the disabled a2. It still counts as fully ticked,
    // while G is only partly ticked because B is empty.
    QTest::newRow("a device ticks its enabled channels only") << QStringList{"A+"} << "-xxxoooo";
    QTest::newRow("the group ticks down to enabled leaves") << QStringList{"G+"} << "xxxxoxox";
    QTest::newRow("the group unticks everything") << QStringList{"G+", "G-"} << "oooooooo";
    QTest::newRow("one leaf makes its device and group partly")
        << QStringList{"a0+"} << "--xooooo";
    QTest::newRow("all enabled leaves tick the device")
        << QStringList{"a0+", "a1+"} << "-xxxoooo";
    QTest::newRow("all devices ticked tick the group")
        << QStringList{"a0+", "a1+", "b1+"} << "xxxxoxox";
    // G+ gives "xxxxoxox". Taking a0 away leaves a1 ticked, so A turns partly and so does G, while
    // B keeps its full tick.
    QTest::newRow("unticking a leaf of a ticked group")
        << QStringList{"G+", "a0-"} << "--oxoxox";
    // The disabled b0 is unticked throughout, so once b1 goes nothing under B is ticked, and B and
    // G must return to unticked instead of staying partly.
    QTest::newRow("last ticked leaf beside disabled ones unticks the device")
        << QStringList{"b1+", "b1-"} << "oooooooo";
    // The state goes neither down nor up: a0 and a1 stay unticked, and G does too.
    QTest::newRow("partly on a device passes nothing down") << QStringList{"A~"} << "o-oooooo";
    // setCheckState works on a disabled item as well; the flag only stops the user. The tick on a2
    // must survive the later ones.
    QTest::newRow("a disabled leaf set by the program still counts")
        << QStringList{"a2+", "a0+", "a1+"} << "-xxxxooo";
}

void TestGroupTree::ticks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, states);
    Tree t;
    for (const QString &step : steps) {
        // The last character is the action and the rest is the item's name: "a0+" ticks a0. The
        // name must be one that Tree adds, because the looked-up pointer is used unchecked.
        const QChar how = step.back();
        const Qt::CheckState state = how == QLatin1Char('+')   ? Qt::Checked
                                     : how == QLatin1Char('-') ? Qt::Unchecked
                                                               : Qt::PartiallyChecked;
        t.items.value(step.chopped(1))->setCheckState(0, state);
    }
    QCOMPARE(t.states(), states);
}

void TestGroupTree::partTickSaysHowMuch_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("note"); // A's tool tip
    // A+ reaches a0 and a1 only, so two of the three channels are ticked under a box that shows a
    // full tick.
    QTest::newRow("ticked over a disabled channel")
        << QStringList{"A+"} << "2 of 3 ticked; the others cannot be chosen here.";
    // a2 is ticked by the program first, so after A+ all three channels are ticked and there is
    // nothing to explain.
    QTest::newRow("every channel ticked") << QStringList{"a2+", "A+"} << "";
    QTest::newRow("partly ticked says it itself") << QStringList{"a0+"} << "";
    QTest::newRow("unticked again") << QStringList{"A+", "A-"} << "";
}

// A device whose tick covers only the channels that may be chosen says so,
// where its box alone reads as all of it.
void TestGroupTree::partTickSaysHowMuch()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, note);
    Tree t;
    // Unlike in ticks(), there is no partly action here: any sign other than + unticks.
    for (const QString &step : steps)
        t.items.value(step.chopped(1))
            ->setCheckState(0, step.back() == QLatin1Char('+') ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(t.items.value(QStringLiteral("A"))->toolTip(0), note);
}

void TestGroupTree::menuExpandsAndCollapsesTheGroup()
{
    Tree t;
    t.tree.resize(200, 300);
    t.tree.show();
    // The clicks below are aimed at item rectangles, so the tree must be laid out and on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QTreeWidgetItem *group = t.items.value(QStringLiteral("G"));
    // visualItemRect is in viewport coordinates, so the event goes to the viewport. sendEvent
    // returns after the handler has run, so the menu's state can be checked at once; a menu that
    // blocked until closed would hang the test here.
    auto rightClick = [&](QTreeWidgetItem *item) {
        const QPoint at = t.tree.visualItemRect(item).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, t.tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(t.tree.viewport(), &event);
    };
    rightClick(group);
    QVERIFY(t.tree.groupMenu()->isVisible());
    QVERIFY(t.tree.groupMenu()->actions().at(1)->isChecked()); // collapsed: "collapse" ticked
    // Closed by hand so that the check after the next right click tells whether that click opened
    // it again.
    t.tree.groupMenu()->close();
    t.tree.expandGroup();
    QVERIFY(group->isExpanded());
    QVERIFY(t.items.value(QStringLiteral("A"))->isExpanded());
    QVERIFY(t.items.value(QStringLiteral("B"))->isExpanded());
    // A has a rectangle to click only because G was expanded above.
    rightClick(t.items.value(QStringLiteral("A"))); // not a group: no menu
    QVERIFY(!t.tree.groupMenu()->isVisible());
    // The last right click was on A, yet G must close, and B below it as well.
    t.tree.collapseGroup();
    QVERIFY(!group->isExpanded());
    QVERIFY(!t.items.value(QStringLiteral("B"))->isExpanded());
}

OCELLUS_TEST_MAIN(TestGroupTree)

#include "tst_grouptree.moc"
