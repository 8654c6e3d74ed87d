/*
 * Builds the file page and passes its actions to the search tab in front. A click in the group
 * tree goes to both search tabs, shown or not, while delete and save-as reach only the current
 * one. Whether the tree can be used depends on the current tab's search option, so this is worked
 * out again when the tab changes or a search widget asks for it.
 */
#include "widget_filemanagement.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "data/dataservices.h"
#include "data/lugroupsmodel.h"
#include "filesearchwidget.h"
#include "widgets/luitemdelegate.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// No picture ships for these two buttons; without one they showed as empty
// squares, so the style's own picture stands in.
QIcon buttonIcon(const QString &name, QStyle::StandardPixmap fallback)
{
    // The file is looked up first because QIcon accepts a missing path without an error and then
    // draws nothing.
    const QString path = iconPath(name);
    return QFile::exists(path) ? QIcon(path) : QApplication::style()->standardIcon(fallback);
}
} // namespace

Widget_FileManagement::Widget_FileManagement(QWidget *parent)
    : QFrame(parent), TabPage(parent)
{
    setObjectName(QStringLiteral("Widget_FileManagement"));
    m_treeFrame = new QFrame(this);
    m_treeFrame->setObjectName(QStringLiteral("m_pGroupTreeWidget"));
    m_treeFrame->setFixedWidth(205);
    m_tree = new QTreeView(m_treeFrame);
    // The view does not own its model, so closing the page leaves the shared groups model alone.
    m_tree->setModel(Service::getGroupsModel());
    m_tree->setAnimated(true);
    m_tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tree->setHeaderHidden(true);
    // The column is as wide as its contents and is not stretched, so long names can be scrolled
    // sideways instead of being cut.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setIconSize(QSize(25, 25));
    // The view does not own its delegate either; the tree is its parent so that it is deleted with
    // the tree.
    m_tree->setItemDelegate(new LuItemDelegate(m_tree));
    auto *treeLayout = new QVBoxLayout(m_treeFrame);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(3);
    treeLayout->addWidget(m_tree, 1);

    m_show = new QPushButton(this);
    m_show->setObjectName(QStringLiteral("showorhide"));
    m_show->setMaximumWidth(10);
    m_show->setIcon(QIcon(iconPath(QStringLiteral("hide"))));
    m_show->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    m_tabs = new QTabWidget(this);
    m_captures = new CaptureSearchWidget(m_tabs);
    m_videos = new VideoSearchWidget(m_tabs);
    m_tabs->addTab(m_captures, languageText(1008));
    m_tabs->addTab(m_videos, languageText(1009));

    m_delete = new QToolButton(this);
    m_saveAs = new QToolButton(this);
    m_delete->setIcon(buttonIcon(QStringLiteral("delete-icon"), QStyle::SP_TrashIcon));
    m_saveAs->setIcon(buttonIcon(QStringLiteral("Save-icon"), QStyle::SP_DialogSaveButton));
    m_delete->setToolTip(languageText(93800));
    m_saveAs->setToolTip(languageText(93801));
    for (QToolButton *button : {m_delete, m_saveAs}) {
        button->setFixedSize(35, 35);
        button->setIconSize(QSize(33, 33));
    }
    m_delete->setObjectName(QStringLiteral("m_pDeleteBtn"));
    m_saveAs->setObjectName(QStringLiteral("m_pSaveAsBtn"));
    auto *buttons = new QHBoxLayout;
    // Clear of the window's bottom edge, which cut the buttons' lower rim.
    buttons->setContentsMargins(0, 3, 0, 4);
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addWidget(m_saveAs);
    buttons->addStretch();

    auto *right = new QVBoxLayout;
    right->addWidget(m_tabs, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_treeFrame);
    layout->addWidget(m_show);
    layout->addLayout(right, 1);

    connect(m_delete, &QToolButton::clicked, this, &Widget_FileManagement::deleteFiles);
    connect(m_saveAs, &QToolButton::clicked, this, &Widget_FileManagement::savaAs);
    connect(m_show, &QPushButton::clicked, this, &Widget_FileManagement::showOrHideWidget);
    // The casts give the braced list one element type, which it cannot work out from two different
    // classes.
    for (FileSearchWidget *search : {static_cast<FileSearchWidget *>(m_captures),
                                     static_cast<FileSearchWidget *>(m_videos)}) {
        connect(m_tree, &QTreeView::clicked, search, &FileSearchWidget::doTreeItemClicked);
        connect(search, &FileSearchWidget::checkStatusRequest, this,
                &Widget_FileManagement::checkStatus);
    }
    // Connected after both tabs are added, since adding the first one already emits
    // currentChanged.
    connect(m_tabs, &QTabWidget::currentChanged, this, &Widget_FileManagement::checkStatus);
}

// Null when there is no current tab, so callers test the result.
FileSearchWidget *Widget_FileManagement::currentSearch() const
{
    return qobject_cast<FileSearchWidget *>(m_tabs->currentWidget());
}

void Widget_FileManagement::deleteFiles()
{
    if (FileSearchWidget *search = currentSearch())
        search->deleteSelected();
}

void Widget_FileManagement::savaAs()
{
    if (FileSearchWidget *search = currentSearch())
        search->saveSelectedAs();
}

void Widget_FileManagement::showOrHideWidget()
{
    // isVisible is also false while the whole page is hidden; this works because the slot is run
    // by a click on the visible page. The icon names the next action: a shown tree gets "hide".
    const bool show = !m_treeFrame->isVisible();
    m_treeFrame->setVisible(show);
    m_show->setIcon(QIcon(iconPath(show ? QStringLiteral("hide") : QStringLiteral("show"))));
}

// Search option 1 locks the tree; with another option, or no current search, it can be used.
void Widget_FileManagement::checkStatus()
{
    const FileSearchWidget *search = currentSearch();
    m_tree->setEnabled(!search || search->searchOption() != 1);
}
