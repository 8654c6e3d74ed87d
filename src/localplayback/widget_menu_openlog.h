#pragma once

#include <QWidget>

class LuFileComboBox;
class QLabel;
class QTextEdit;

// Shows the whole text of a file the user picks, starting in the client's
// log folder. The file is only read: a log that is being written, or one
// the user may not write, is shown all the same.
class Widget_Menu_OpenLog : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Menu_OpenLog(QWidget *parent = nullptr);

    LuFileComboBox *chooser() const { return m_files; }
    QTextEdit *textEdit() const { return m_text; }
    // The text as shown: decoded as UTF-8 (bad bytes become replacement
    // characters) and in lower case. Empty with *ok false when the file
    // does not open.
    static QString readLog(const QString &path, bool *ok = nullptr);

public slots:
    void DisplayFile();
    // Picks a file as the chooser does and shows it.
    void openLogFile(const QString &path);

private:
    void applyLanguageTexts();

    QLabel *m_label = nullptr;
    LuFileComboBox *m_files = nullptr;
    QTextEdit *m_text = nullptr;
};
