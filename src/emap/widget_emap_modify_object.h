#pragma once

#include "widgets/widget_dialogbase.h"

class LUEmapObject;
class LuComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Renames and recolours one map object. Each edit is reported at once so
// the map can show it; Yes ends with RESULT_YES (0), Cancel with -1. The
// dialog writes nothing itself.
class Widget_emap_modify_object : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_emap_modify_object(LUEmapObject *object, QWidget *parent = nullptr);

    QString newName() const;
    // The canonical name of the chosen colour ("red" ... "white").
    QString colourName() const;

    QLineEdit *nameEdit() const { return m_objectname_edit; }
    LuComboBox *colourBox() const { return m_comboBox; }
    QListWidget *listWidget() const { return m_list; }
    QLabel *nameLabel() const { return m_objectNamelable; }
    QLabel *linkLabel() const { return m_linkLanle; }
    QLabel *colourLabel() const { return m_colorLable; }

signals:
    void textColorChange(QString text);
    void objectNameChange(QString name);

public slots:
    void yes();
    void cancel();

private:
    QLabel *m_objectNamelable = nullptr;
    QLineEdit *m_objectname_edit = nullptr;
    QLabel *m_linkLanle = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_colorLable = nullptr;
    LuComboBox *m_comboBox = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
};
