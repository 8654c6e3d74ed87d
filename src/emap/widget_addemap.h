#pragma once

#include "widgets/widget_dialogbase.h"

#include <QList>
#include <QStringList>

class LUEmap;
class LUPicLable;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// Creates maps from picture files, or changes one map's name or picture.
// Pictures are copied into the "E-Map" folder; the maps go back to the
// caller, which writes their rows.
// The refusal of OK while no picture was chosen with the browse button.
inline const QString TypedPathNotRead =
    QStringLiteral("Choose the picture with the \"...\" button; a typed path is not read.");

class Widget_AddEmap : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Adding maps.
    explicit Widget_AddEmap(QWidget *parent = nullptr);
    // Modifying the label's map.
    Widget_AddEmap(LUPicLable *label, QWidget *parent);
    ~Widget_AddEmap() override;

    // The maps of the last accepted add, handed over to the caller; the
    // dialog deletes those nobody took.
    QList<LUEmap *> takeNewMaps();
    QStringList chosenFiles() const { return m_files; }

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *pathEdit() const { return m_path; }
    QPushButton *yesButton() const { return m_yes; }
    QToolButton *browseButton() const { return m_browse; }

public slots:
    void addEmap();
    void modifyEmap();
    void showFileDialog();
    void cancelAddEmap();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void refuse(QWidget *field, int textId);
    void refuse(QWidget *field, const QString &text);
    // The map name as a file base name; refuses the name field when nothing
    // is left of it.
    bool fileBaseName(QString *baseName);

    LUPicLable *m_label = nullptr;
    QStringList m_files;
    QList<LUEmap *> m_newMaps;

    QLabel *m_nameLabel = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_path = nullptr;
    QToolButton *m_browse = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
};
