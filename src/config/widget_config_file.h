#pragma once

#include <QWidget>

class LuFileComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// Second page of the local settings: the folders of videos, pictures and
// reports, the record file type and the free-disk alarm limit. It guards
// the limit as the user types and checks a newly chosen video folder; it
// never writes the settings itself.
class Widget_Config_File : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Config_File(QWidget *parent = nullptr);

    QString videoPath() const;
    QString picturePath() const;
    QString reportPath() const;
    int recordTypeIndex() const;
    // The limit field as a decimal number, 0 when it is not one.
    int diskFreeLimit() const;
    bool isDiskFreeChecked() const;
    // Refuses a limit below 500 at the field and puts 500 back.
    void warnDiskFreeTooSmall();
    void restoreDefaults();

    static constexpr int MinimumDiskFree = 500;

public slots:
    void doComboBoxTextChanged();
    void dotextEditedResponse(const QString &text);
    void StateChangeRes(int state);

private:
    void pathChosen(LuFileComboBox *box);
    void showLimitTip(const QString &text);

    QLabel *videolabel;
    LuFileComboBox *configfilevideoBox;
    QLabel *picturelabel;
    LuFileComboBox *configfilepictureBox;
    QLabel *m_labReportFile;
    LuFileComboBox *reportFilebox;
    QLabel *RecordType;
    QComboBox *RecordTypeCombox;
    QCheckBox *m_DiskFreecheckBox;
    QLineEdit *lineEdit;
    QLabel *label;
};
