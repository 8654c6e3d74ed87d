/*
 * Builds the dialog in which channels from the tree of real devices on the left are imported into
 * the virtual devices in the tree on the right. The right tree holds the edits; this class wires
 * the buttons to it and passes the selected real device on. OnYes takes the devices out of the
 * tree and sends them off in a VirtualDeviceList, while cancelling or closing the dialog another
 * way makes the tree discard its edits.
 */
#include "widget_device_add_virtual.h"

#include "channelicons.h"
#include "lurealdevicetree.h"
#include "luvirtualdevicetree.h"
#include "virtualdeviceedits.h"

#include "core/languagetable.h"
#include "core/userprompt.h"
#include "device/ludevice.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Deletes the devices still in the list, so a pointer copied from it must not be used once the
// list is gone.
VirtualDeviceList::~VirtualDeviceList()
{
    qDeleteAll(devices);
}

Widget_Device_Add_Virtual::Widget_Device_Add_Virtual(QWidget *parent) : Widget_DialogBase(parent)
{
    buildForm();

    // Add, Modify and Delete go straight to the right tree; the imports pass through this class
    // because they need the selection or contents of the left tree as well.
    connect(m_pBtnAdd, &QPushButton::clicked, m_pTreeVirtualDev, &LUVirtualDeviceTree::OnAddDev);
    connect(m_pBtnModify, &QPushButton::clicked, m_pTreeVirtualDev, &LUVirtualDeviceTree::OnModify);
    connect(m_pBtnDelete, &QPushButton::clicked, m_pTreeVirtualDev, &LUVirtualDeviceTree::OnDelete);
    connect(m_pBtnImport, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnImport);
    connect(m_pBtnImportAll, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnImportAll);
    connect(m_pTreeVirtualDev, &QTreeWidget::itemClicked, this,
            &Widget_Device_Add_Virtual::OnRightTreeItemClicked);
    connect(m_pBtnOk, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnYes);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Add_Virtual::OnCancel);

    // The five buttons give up their own names from buildForm for a shared one; OK and Cancel keep
    // theirs.
    for (QPushButton *button :
         {m_pBtnImport, m_pBtnImportAll, m_pBtnAdd, m_pBtnModify, m_pBtnDelete})
        button->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnAdd->setIcon(cachedIcon(QStringLiteral("add")));
    m_pBtnModify->setIcon(cachedIcon(QStringLiteral("modify")));
    m_pBtnDelete->setIcon(cachedIcon(QStringLiteral("delete")));
    for (QPushButton *button : {m_pBtnAdd, m_pBtnModify, m_pBtnDelete})
        button->setIconSize(QSize(18, 18));

    label->setText(languageText(972));
    m_pBtnImport->setText(languageText(973));
    m_pBtnImportAll->setText(languageText(974));
    label_2->setText(languageText(975));
    m_pBtnAdd->setText(languageText(1627));
    m_pBtnModify->setText(languageText(1628));
    m_pBtnDelete->setText(languageText(1629));
    m_pBtnOk->setText(languageText(1498));
    m_pBtnCancel->setText(languageText(1496));
}

void Widget_Device_Add_Virtual::buildForm()
{
    setObjectName(QStringLiteral("Widget_Device_Add_Virtual"));
    setFixedSize(700, 500);

    auto *outer = new QVBoxLayout(this);
    auto *horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));

    auto *verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumHeight(23);
    m_pTreeRealDev = new LURealDeviceTree(this);
    verticalLayout_3->addWidget(label);
    verticalLayout_3->addWidget(m_pTreeRealDev);

    auto *verticalLayout = new QVBoxLayout;
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pBtnImport = new QPushButton(this);
    m_pBtnImportAll = new QPushButton(this);
    verticalLayout->addStretch();
    verticalLayout->addWidget(m_pBtnImport);
    verticalLayout->addWidget(m_pBtnImportAll);
    verticalLayout->addStretch();

    auto *verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setMinimumHeight(23);
    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(10, 0, 0, 0);
    m_pBtnAdd = new QPushButton(this);
    m_pBtnModify = new QPushButton(this);
    m_pBtnDelete = new QPushButton(this);
    horizontalLayout->addWidget(m_pBtnAdd);
    horizontalLayout->addWidget(m_pBtnModify);
    horizontalLayout->addWidget(m_pBtnDelete);
    m_pTreeVirtualDev = new LUVirtualDeviceTree(this);
    verticalLayout_2->addWidget(label_2);
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout_2->addWidget(m_pTreeVirtualDev);

    // Equal stretch gives both trees the same share of the width, and the button column between
    // them takes just what it needs.
    horizontalLayout_3->addLayout(verticalLayout_3, 1);
    horizontalLayout_3->addLayout(verticalLayout);
    horizontalLayout_3->addLayout(verticalLayout_2, 1);

    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addStretch();
    m_pBtnOk = new QPushButton(this);
    m_pBtnOk->setObjectName(QStringLiteral("m_pBtnOk"));
    m_pBtnOk->setMinimumWidth(75);
    m_pBtnCancel = new QPushButton(this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setMinimumWidth(75);
    horizontalLayout_2->addWidget(m_pBtnOk);
    horizontalLayout_2->addWidget(m_pBtnCancel);

    outer->addLayout(horizontalLayout_3);
    outer->addLayout(horizontalLayout_2);

    m_pBtnImport->setObjectName(QStringLiteral("m_pBtnImport"));
    m_pBtnImportAll->setObjectName(QStringLiteral("m_pBtnImportAll"));
    m_pBtnAdd->setObjectName(QStringLiteral("m_pBtnAdd"));
    m_pBtnModify->setObjectName(QStringLiteral("m_pBtnModify"));
    m_pBtnDelete->setObjectName(QStringLiteral("m_pBtnDelete"));
    // Keeps QDialog from picking one of these as its default button, so Return in a tree does not
    // import, delete or confirm by accident.
    for (QPushButton *button : {m_pBtnImport, m_pBtnImportAll, m_pBtnAdd, m_pBtnModify,
                                m_pBtnDelete, m_pBtnOk, m_pBtnCancel})
        button->setAutoDefault(false);
}

void Widget_Device_Add_Virtual::showEvent(QShowEvent *event)
{
    Widget_DialogBase::showEvent(event);
    // Closing the dialog by its title bar or Escape never reaches OnCancel:
    // the marks on stored devices must not outlive a dialog that was not
    // confirmed.
    auto *dialog = qobject_cast<QDialog *>(window());
    // The connection waits for the first show because window() may not be the dialog yet in the
    // constructor. The flag keeps later shows from connecting again.
    if (dialog && !m_watchingDialog) {
        m_watchingDialog = true;
        connect(dialog, &QDialog::finished, this, [this](int result) {
            // After OnCancel this can discard a second time, so discardEdits has to stay harmless
            // when repeated. An accepted dialog is left alone, as OnYes has already taken the
            // devices.
            if (result != RESULT_ACCEPTED)
                m_pTreeVirtualDev->discardEdits();
        });
    }
}

void Widget_Device_Add_Virtual::OnImport()
{
    QTreeWidgetItem *item = m_pTreeRealDev->currentItem();
    if (!item) {
        UserPrompt::tell(languageText(531));
        return;
    }
    LUDevice *real = LURealDeviceTree::deviceOf(item);
    // A device row gives -1, which asks for all its channels; a channel row gives its position, so
    // the third child is channel 2. This relies on the left tree listing a device's channels from
    // 0 without gaps.
    const int channel = item->parent() ? item->parent()->indexOfChild(item) : -1;
    m_pTreeVirtualDev->importChannels(real, channel, true);
}

// Imports the devices from top to bottom into the right tree and shows one message at the end; an
// empty left tree ends it without a message.
void Widget_Device_Add_Virtual::OnImportAll()
{
    const int count = m_pTreeRealDev->topLevelItemCount();
    if (count == 0)
        return;
    int stoppedAt = -1;
    for (int i = 0; i < count && stoppedAt < 0; ++i) {
        LUDevice *real = LURealDeviceTree::deviceOf(m_pTreeRealDev->topLevelItem(i));
        const int result = m_pTreeVirtualDev->importChannels(real, -1, false);
        // These two results end the loop, while others, such as AllPresent, let it go on to the
        // next device. If the second of three devices reports Full, stoppedAt becomes 1 and the
        // third is not tried.
        if (result == VirtualDeviceEdits::NoRealDevice || result == VirtualDeviceEdits::Full)
            stoppedAt = i;
    }
    // Text 598 appears when the very first device stopped the run; 599 covers a later stop as well
    // as a full pass, where stoppedAt is still -1.
    UserPrompt::tell(languageText(stoppedAt == 0 ? 598 : 599));
}

void Widget_Device_Add_Virtual::OnRightTreeItemClicked(QTreeWidgetItem *item, int column)
{
    // Modify works on whole devices: a click on a top-level row enables it, a click on a channel
    // row disables it.
    Q_UNUSED(column)
    m_pBtnModify->setEnabled(item && !item->parent());
}

void Widget_Device_Add_Virtual::OnYes()
{
    // A second confirmation before the dialog closed would hand the same
    // devices out twice.
    if (!m_pTreeVirtualDev->ownsDevices())
        return;
    // The list is created here and no pointer to it is kept, so whoever receives the signal has to
    // delete it.
    emit doneRequest(RESULT_ACCEPTED, new VirtualDeviceList(m_pTreeVirtualDev->takeDevices()));
}

void Widget_Device_Add_Virtual::OnCancel()
{
    // Done before the signal, so the marks on stored devices are dealt with before a receiver
    // reacts to the cancel.
    m_pTreeVirtualDev->discardEdits();
    emit doneRequest(RESULT_CANCEL, nullptr);
}
