#include "lufilecombobox.h"

#include "dialog_base.h"
#include "luitemdelegate.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>

LuFileComboBox::LuFileComboBox(QWidget *parent) : QComboBox(parent) {}

void LuFileComboBox::setOption(QFileDialog::Option option)
{
    m_option = option;
    m_optionSet = true;
}

void LuFileComboBox::setDefaultDirectory(const QString &directory)
{
    if (m_directory == QLatin1String("."))
        m_directory = directory;
}

QString LuFileComboBox::startFolder() const
{
    if (m_directory != QLatin1String("."))
        return m_directory;
    // Without a folder of its own the chooser would open in the working
    // folder (the program's): the chosen file's folder, else the home.
    const QFileInfo shown(currentText());
    if (!currentText().isEmpty() && shown.exists())
        return shown.isDir() ? shown.absoluteFilePath() : shown.absolutePath();
    return QDir::homePath();
}

void LuFileComboBox::mousePressEvent(QMouseEvent *event)
{
    // The combo's own list never opens by mouse; only the left button chooses.
    if (event->button() != Qt::LeftButton)
        return;

    auto *chooser = new QFileDialog(nullptr, QString(), QString(), QString());
    // The chooser is hosted inside our own frameless dialog, so it must be
    // the widget implementation, never a native window.
    chooser->setOption(QFileDialog::DontUseNativeDialog, true);
    chooser->setFileMode(m_fileMode);
    if (m_optionSet)
        chooser->setOption(m_option, true);
    if (!m_nameFilter.isEmpty())
        chooser->setNameFilter(m_nameFilter);
    chooser->setDirectory(startFolder());
    chooser->setItemDelegate(new LuItemDelegate(chooser));

    Dialog_Base dialog(chooser, m_dialogTitle);
    const int result = dialog.exec();
    const QStringList chosen = chooser->selectedFiles();
    if (result == 1 && !chosen.isEmpty()) {
        const QString path = chosen.first();
        insertItem(0, path);
        setCurrentIndex(0);
        const QFileInfo info(path);
        m_directory = info.isDir() ? path : info.absolutePath();
        emit currentTextChanged();
    }
    // The chooser is the dialog's child and goes with it.
}
