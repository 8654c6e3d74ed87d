/*
 * Shows a log file, chosen in a combo box or passed to openLogFile, as read-only text. Both ways
 * end in DisplayFile, which reads whatever path is the current text of the box.
 */
#include "widget_menu_openlog.h"

#include "core/languagetable.h"
#include "core/settings.h"
#include "widgets/lufilecombobox.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>

Widget_Menu_OpenLog::Widget_Menu_OpenLog(QWidget *parent)
    : QWidget(parent), m_label(new QLabel), m_files(new LuFileComboBox), m_text(new QTextEdit)
{
    resize(788, 560);
    setMaximumSize(890, 560);
    m_label->setObjectName(QStringLiteral("label"));
    m_files->setObjectName(QStringLiteral("comboBox"));
    m_files->setFixedSize(270, 25);
    m_files->setDialogTitle(languageText(1065));
    m_files->setFileMode(QFileDialog::ExistingFile);
    m_files->setDefaultDirectory(Service::getSettings()->logFolder.value());
    m_text->setObjectName(QStringLiteral("textEdit"));
    m_text->setFixedSize(770, 510);
    m_text->setReadOnly(true);

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->addWidget(m_label);
    top->addStretch();
    top->addWidget(m_files);
    top->addSpacing(20);
    auto *layout = new QGridLayout(this);
    layout->setObjectName(QStringLiteral("gridLayout"));
    layout->addLayout(top, 0, 0);
    layout->addWidget(m_text, 1, 0);

    // Connected after the box is set up, so text changes made during the setup above do not load a
    // file.
    connect(m_files, &QComboBox::currentTextChanged, this, &Widget_Menu_OpenLog::DisplayFile);
    applyLanguageTexts();
}

void Widget_Menu_OpenLog::applyLanguageTexts()
{
    m_label->setText(languageText(1064));
}

QString Widget_Menu_OpenLog::readLog(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // The flag is optional. It tells an empty file, which gives true and an empty string, from one
    // that could not be opened.
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    // The whole file is read at once and put in lower case, so the view does not keep the case of
    // the log.
    return QString::fromUtf8(file.readAll()).toLower();
}

void Widget_Menu_OpenLog::DisplayFile()
{
    bool ok = false;
    const QString text = readLog(m_files->currentText(), &ok);
    // A file that does not open leaves the text shown before.
    if (ok)
        m_text->setPlainText(text);
}

void Widget_Menu_OpenLog::openLogFile(const QString &path)
{
    // The path goes in front as a new entry, even if it is listed already.
    m_files->insertItem(0, path);
    m_files->setCurrentIndex(0);
    // The same path picked again changes no current text; show it anyway.
    DisplayFile();
}
