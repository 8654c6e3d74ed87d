#pragma once

#include <QComboBox>
#include <QFileDialog>

// Combo box that opens a file or folder chooser on a left click; each
// chosen path is put at the top of the list and selected.
class LuFileComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LuFileComboBox(QWidget *parent = nullptr);

    void setFileMode(QFileDialog::FileMode mode) { m_fileMode = mode; }
    void setOption(QFileDialog::Option option);
    void setDialogTitle(const QString &title) { m_dialogTitle = title; }
    void setNameFilter(const QString &filter) { m_nameFilter = filter; }
    // Takes effect only while nothing set or chose a folder yet.
    void setDefaultDirectory(const QString &directory);
    QString directory() const { return m_directory; }
    // The folder the chooser opens in: the one set or last chosen, else the
    // folder of the path shown, else the home folder.
    QString startFolder() const;

signals:
    void currentTextChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QFileDialog::FileMode m_fileMode = QFileDialog::AnyFile;
    QFileDialog::Option m_option = QFileDialog::ShowDirsOnly;
    bool m_optionSet = false;
    QString m_dialogTitle;
    QString m_nameFilter;
    QString m_directory = QStringLiteral(".");
};
