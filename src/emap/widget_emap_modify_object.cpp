/*
 * Shows one map object's name and colour for editing and passes each change on while the dialog is
 * still open. The constructor fills the widgets from the object first and connects the signals
 * last, so presetting them reports nothing. The object is read only there and its pointer is not
 * kept. After the dialog ends, the choice is still in the widgets, where newName() and
 * colourName() read it.
 */
#include "widget_emap_modify_object.h"

#include "emapcolours.h"
#include "luemapobject.h"

#include "core/iconpath.h"
#include "core/languagetable.h"
#include "widgets/lucombobox.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// A null object is accepted: the captions keep their placeholder text, the name and the list stay
// empty, and the first colour is selected.
Widget_emap_modify_object::Widget_emap_modify_object(LUEmapObject *object, QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("Widget_emap_modify_object"));
    setFixedSize(400, 300);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setVerticalSpacing(20);
    m_objectNamelable = new QLabel(QStringLiteral("TextLabel"), this);
    m_objectNamelable->setObjectName(QStringLiteral("m_objectNamelable"));
    m_objectname_edit = new QLineEdit(this);
    m_objectname_edit->setObjectName(QStringLiteral("m_objectname_edit"));
    form->addRow(m_objectNamelable, m_objectname_edit);
    m_linkLanle = new QLabel(QStringLiteral("TextLabel"), this);
    m_linkLanle->setObjectName(QStringLiteral("m_linkLanle"));
    form->addRow(m_linkLanle);
    vertical->addLayout(form);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    vertical->addWidget(m_list);
    auto *colourForm = new QFormLayout;
    colourForm->setObjectName(QStringLiteral("formLayout_2"));
    m_colorLable = new QLabel(QStringLiteral("TextLabel"), this);
    m_colorLable->setObjectName(QStringLiteral("m_colorLable"));
    m_comboBox = new LuComboBox(this);
    m_comboBox->setObjectName(QStringLiteral("m_comboBox"));
    m_comboBox->setMinimumWidth(50);
    m_comboBox->setMaximumWidth(120);
    colourForm->addRow(m_colorLable, m_comboBox);
    vertical->addLayout(colourForm);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addStretch();
    m_yes = new QPushButton(this);
    m_yes->setObjectName(QStringLiteral("pushButton"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("pushButton_2"));
    for (QPushButton *button : {m_yes, m_cancel}) {
        button->setFixedSize(75, 23);
        buttons->addWidget(button);
    }
    vertical->addLayout(buttons);

    // Entries are added in EmapColours order, so a combo position is also the entry's index.
    // colourName() and the preselection below rely on this; sorting the box would break both.
    for (int i = 0; i < EmapColours::Count; ++i) {
        const EmapColours::Entry &entry = EmapColours::entry(i);
        m_comboBox->addItem(QIcon(iconPath(QLatin1String(entry.icon))), QLatin1String(entry.text));
    }

    if (object) {
        // One row per object type, holding the captions for name, link and colour: type 1 takes
        // 1229, 1230 and 1231.
        static const int Labels[2][3] = {{1226, 1227, 1228}, {1229, 1230, 1231}};
        // Keeps Type within the rows of Labels. Other types keep the placeholders and an empty
        // name field, though colour and list are still filled.
        if (object->Type <= LUEmapObject::HotRegion) {
            m_objectNamelable->setText(languageText(Labels[object->Type][0]));
            m_linkLanle->setText(languageText(Labels[object->Type][1]));
            m_colorLable->setText(languageText(Labels[object->Type][2]));
            m_objectname_edit->setText(object->Name);
        }
        // Canonical names, entry texts and any language's texts all select.
        const int colour = EmapColours::indexOf(object->ColorName);
        // An unknown colour name gives -1, which would leave the box without a selection, so the
        // first entry is taken.
        m_comboBox->setCurrentIndex(colour >= 0 ? colour : 0);
        auto *item = new QListWidgetItem(object->Name, m_list);
        // Without Qt::ItemIsEnabled the entry is greyed and its tick cannot be changed by the
        // user.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
        item->setSizeHint(QSize(item->sizeHint().width(), 20));
    }

    // Sends the entry's display text, while colourName() returns the canonical name; a receiver
    // must not compare the two directly.
    connect(m_comboBox, &QComboBox::currentTextChanged, this,
            &Widget_emap_modify_object::textColorChange);
    connect(m_objectname_edit, &QLineEdit::textEdited, this,
            &Widget_emap_modify_object::objectNameChange);
    connect(m_yes, &QPushButton::clicked, this, &Widget_emap_modify_object::yes);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_emap_modify_object::cancel);
    m_yes->setText(languageText(1498));
    m_cancel->setText(languageText(1499));
}

// The text exactly as typed: not trimmed, and possibly empty.
QString Widget_emap_modify_object::newName() const
{
    return m_objectname_edit->text();
}

QString Widget_emap_modify_object::colourName() const
{
    const int index = m_comboBox->currentIndex();
    // The index is -1 when nothing is selected, and the result is then empty.
    if (index < 0 || index >= EmapColours::Count)
        return {};
    return QLatin1String(EmapColours::entry(index).canonical);
}

void Widget_emap_modify_object::yes()
{
    emit doneRequest(RESULT_YES, nullptr);
}

// Sends only the result code. Changes already signalled during editing are not taken back here.
void Widget_emap_modify_object::cancel()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}
