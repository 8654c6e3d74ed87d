/*
 * Builds the dialog for picture maps and turns its input into LUEmap objects. Given a label it
 * edits that label's map, without one it makes a map of each chosen file; the OK button takes one
 * of the two ways. The input is checked first, then a picture is copied if needed, then the map is
 * made and kept in m_newMaps, and doneRequest reports the result. The caller collects the maps
 * with takeNewMaps().
 */
#include "widget_addemap.h"

#include "emapnotice.h"
#include "emappictures.h"
#include "luemap.h"
#include "luemapsmodel.h"
#include "lupiclable.h"

#include "core/languagetable.h"
#include "widgets/dialog_base.h"
#include "widgets/luitemdelegate.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {
// The toast of a failed copy; a source that cannot be read ends silently.
bool reportCopy(EmapPictures::CopyResult result)
{
    switch (result) {
    case EmapPictures::CopyResult::Copied:
        return true;
    case EmapPictures::CopyResult::SourceUnreadable:
        break;
    case EmapPictures::CopyResult::NoFolder:
        emapNotice(834);
        break;
    case EmapPictures::CopyResult::CopyFailed:
        emapNotice(835);
        break;
    }
    return false;
}
} // namespace

Widget_AddEmap::Widget_AddEmap(QWidget *parent) : Widget_DialogBase(parent)
{
    buildForm();
    // A new map is named with its picture's place in the choice, "(0)" for
    // a single one: said before, not found afterwards.
    m_name->setToolTip(languageText(94060));
}

Widget_AddEmap::Widget_AddEmap(LUPicLable *label, QWidget *parent)
    : Widget_DialogBase(parent), m_label(label)
{
    buildForm();
    if (m_label && m_label->emap()) {
        m_name->setText(m_label->emap()->Name);
        m_path->setText(m_label->emap()->Path);
    }
}

Widget_AddEmap::~Widget_AddEmap()
{
    qDeleteAll(m_newMaps);
}

void Widget_AddEmap::buildForm()
{
    setObjectName(QStringLiteral("Widget_AddEmap"));
    setFixedSize(458, 248);
    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout"));
    vertical->addStretch();
    auto *around = new QHBoxLayout;
    around->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    m_nameLabel = new QLabel(languageText(830), this);
    m_nameLabel->setObjectName(QStringLiteral("label"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("lineEdit"));
    form->addRow(m_nameLabel, m_name);
    m_pathLabel = new QLabel(languageText(829), this);
    m_pathLabel->setObjectName(QStringLiteral("label_2"));
    auto *pathRow = new QHBoxLayout;
    pathRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("m_pEmapPath"));
    m_browse = new QToolButton(this);
    m_browse->setObjectName(QStringLiteral("toolButton"));
    m_browse->setText(languageText(836));
    pathRow->addWidget(m_path);
    pathRow->addWidget(m_browse);
    form->addRow(m_pathLabel, pathRow);
    around->addLayout(form);
    vertical->addLayout(around);
    vertical->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout_3"));
    m_yes = new QPushButton(languageText(1498), this);
    m_yes->setObjectName(QStringLiteral("m_pAddEmap"));
    m_cancel = new QPushButton(languageText(1496), this);
    m_cancel->setObjectName(QStringLiteral("m_pCancel"));
    for (QPushButton *button : {m_yes, m_cancel}) {
        button->setFixedSize(75, 25);
        buttons->addWidget(button);
    }
    vertical->addLayout(buttons);

    connect(m_yes, &QPushButton::clicked, this, [this] {
        if (m_label)
            modifyEmap();
        else
            addEmap();
    });
    connect(m_browse, &QToolButton::clicked, this, &Widget_AddEmap::showFileDialog);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_AddEmap::cancelAddEmap);
}

QList<LUEmap *> Widget_AddEmap::takeNewMaps()
{
    // Leaves the list empty, so the destructor cannot delete maps the caller now owns.
    return std::exchange(m_newMaps, {});
}

void Widget_AddEmap::refuse(QWidget *field, int textId)
{
    refuse(field, languageText(textId));
}

void Widget_AddEmap::refuse(QWidget *field, const QString &text)
{
    // Focus goes to the field in question and the tip opens at its top left corner, so the user
    // can correct the input and try again.
    field->setFocus(Qt::OtherFocusReason);
    QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), text, field);
}

// Writes *baseName in either case; on false it is empty and the caller must stop, with the user
// already told.
bool Widget_AddEmap::fileBaseName(QString *baseName)
{
    *baseName = EmapPictures::fileBaseName(m_name->text());
    if (!baseName->isEmpty())
        return true;
    refuse(m_name, 832);
    return false;
}

void Widget_AddEmap::showFileDialog()
{
    auto *chooser = new QFileDialog;
    // The chooser becomes the content of Dialog_Base and gets its own item delegate; both need
    // Qt's dialog, not the platform's.
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    chooser->setFileMode(QFileDialog::ExistingFiles);
    // Not the working folder, which is the program's own.
    chooser->setDirectory(QDir::homePath());
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setNameFilter(QStringLiteral("*.jpg *.jpeg *.png"));
    chooser->setItemDelegate(new LuItemDelegate(chooser));
    Dialog_Base dialog(chooser, languageText(828));
    if (dialog.exec() != RESULT_ACCEPTED)
        return;
    // Replaced only on accept: a cancelled choice leaves the earlier files and path as they were.
    // The field shows the first file, while m_files holds all of them for addEmap().
    m_files = chooser->selectedFiles();
    if (!m_files.isEmpty())
        m_path->setText(m_files.first());
}

// The checks come before the first copy, so a refusal leaves no file behind and no map made.
void Widget_AddEmap::addEmap()
{
    const QString typed = m_name->text();
    if (typed.isEmpty()) {
        refuse(m_name, 832);
        return;
    }
    const LUEMapsModel *model = Service::getEMapsModel();
    if (model && model->hasMapName(typed)) {
        refuse(m_name, 831);
        return;
    }
    if (m_path->text().isEmpty()) {
        refuse(m_path, 833);
        return;
    }
    // Maps are made of the files the browse button chose; a path typed into
    // the field is not read, and OK would otherwise do nothing at all.
    if (m_files.isEmpty()) {
        refuse(m_path, TypedPathNotRead);
        return;
    }
    QString baseName;
    if (!fileBaseName(&baseName))
        return;
    const bool several = m_files.size() > 1;
    // The name "Hall" with two files gives maps "Hall(0)" and "Hall(1)", and the same endings go
    // on the base names of the copies; with one file the map is "Hall(0)" but its copy gets the
    // plain base name.
    for (int i = 0; i < m_files.size(); ++i) {
        const QString index = QStringLiteral("(%1)").arg(i);
        QString target;
        if (!reportCopy(EmapPictures::copyIn(m_files.at(i), several ? baseName + index : baseName,
                                             &target)))
            break;
        // target is the path copyIn() filled in, so the map points to the copy and not to the
        // chosen file.
        m_newMaps.append(new LUEmap(typed + index, target));
    }
    // The maps made before a failure are kept: their pictures are in place.
    if (!m_newMaps.isEmpty())
        emit doneRequest(RESULT_ACCEPTED, m_newMaps.first());
}

void Widget_AddEmap::modifyEmap()
{
    if (m_path->text().isEmpty()) {
        emapNotice(827);
        m_label = nullptr;
        return;
    }
    // The label holds its map by a guarded pointer, so emap() is null if the map was deleted while
    // the dialog was open.
    if (!m_label || !m_label->emap())
        return;
    // The label's map is only read. Changes go into a copy, so it stays as it was until the caller
    // takes over the edited one.
    const LUEmap *current = m_label->emap();
    if (m_path->text() == current->Path || m_path->text().startsWith(EmapPictures::folder())) {
        auto *edited = new LUEmap(*current);
        edited->Name = m_name->text();
        m_label = nullptr;
        m_newMaps.append(edited);
        // The signal only lends the map: it stays in m_newMaps until takeNewMaps() is called.
        emit doneRequest(RESULT_ACCEPTED, edited);
        return;
    }
    QString baseName;
    if (!fileBaseName(&baseName))
        return;
    // Only the copy: the old picture goes once the map's row names the new
    // one (LUEmapPreview::updateMapLabel).
    QString target;
    if (!reportCopy(EmapPictures::copyIn(m_path->text(), baseName, &target)))
        return;
    // Reached only once the copy is in place: a failed one returns above with the map unchanged,
    // and OK can be tried again.
    auto *edited = new LUEmap(*current);
    edited->Name = m_name->text();
    edited->Path = target;
    m_label = nullptr;
    m_newMaps.append(edited);
    emit doneRequest(RESULT_ACCEPTED, edited);
}

void Widget_AddEmap::cancelAddEmap()
{
    emit doneRequest(RESULT_CANCEL, nullptr);
}

void Widget_AddEmap::keyPressEvent(QKeyEvent *event)
{
    // Both Enter keys act through click(), so they take the same way as the mouse.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        m_yes->click();
    // Ignored even after OK: the event goes on to the parent widget, and the base class's own key
    // handling is not run.
    event->ignore();
}
