#pragma once

#include <QWidget>

class LuComboBox;
class QCheckBox;
class QLabel;
class Settings;

// First page of the local settings: language, log keeping time and the
// sound and start-up options. It reads the settings when built and never
// writes; the dialog asks it for its values on Save.
class Widget_Config_General : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Config_General(QWidget *parent = nullptr);

    uint currentLanguageBit() const;
    int logKeepingIndex() const;
    bool isMultiSoundChecked() const;
    bool isAutoOpenSoundChecked() const;
    bool isAutoLoginChecked() const;
    bool isResumeLiveViewChecked() const;
    bool isAutoConnectChecked() const;
    void setAutoLoginChecked(bool checked);
    void restoreDefaults();

    // The language text naming the language of a bit position.
    static QString languageName(int bit);

public slots:
    void Languageboxtip(const QString &text);
    void LogKTimeboxtip(const QString &text);

private:
    Settings *settings;
    QLabel *languagelabel;
    LuComboBox *languagecomboBox;
    QLabel *viewlabel_2;
    LuComboBox *logKTimecomboBox;
    QCheckBox *mEnMultiSound;
    QCheckBox *mAutoOpensound;
    QCheckBox *logincheckBox;
    QCheckBox *statuecheckBox;
    QCheckBox *autoLivecheckBox;
};
