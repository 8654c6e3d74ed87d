#pragma once

#include "remoteconfig/framework/paramdlg.h"
#include "remoteconfig/framework/remotecommand.h"

#include <QByteArray>
#include <QList>

class CheckBox;
class QGroupBox;
class QPushButton;

// The load-default page (index 27): the device restores the factory
// settings of the ticked categories (parameter 521), and on some network
// recorders the defaults of the IP cameras of ticked channels (command
// 330). It reads nothing from the device.
class LoadDefaultPage : public ParamDlg, public RemoteConfig::RemoteCommandPage
{
    Q_OBJECT
public:
    static constexpr int RecordSize = 12;
    static constexpr int Categories = 8;
    // The channel mask of the camera command has 32 bits: boxes for more
    // channels would reset a camera the user did not tick.
    static constexpr int CameraBoxes = 32;

    explicit LoadDefaultPage(QWidget *parent = nullptr);

    int getParam() override;
    int getDefaultParam() override;
    int setParam() override;
    void initPage() override;

    // RemoteCommandPage: the camera command is started by the page itself
    // and its answer is not shown; the window only detaches it.
    int startOperation(Operation) override { return 1; }
    RemoteConfig::RemoteCommand *command(Operation) override { return nullptr; }
    QList<QPair<Operation, QAbstractButton *>> operationButtons() override { return {}; }
    QWidget *operationWidget(Operation) override { return this; }
    void detachReplyReceivers() override;
    bool receiverRegistered() const { return m_command.receiverRegistered(); }

    CheckBox *selectAllBox() const { return m_selectAll; }
    CheckBox *categoryBox(int i) const { return m_categories.value(i); }
    CheckBox *cameraBox(int i) const { return m_cameras.value(i); }
    QGroupBox *cameraGroup() const { return m_cameraGroup; }
    QPushButton *cameraDefaultsButton() const { return m_cameraDefaults; }
    const QByteArray &record() const { return m_record; }

public slots:
    void selectAll();
    void selectOther();
    void clickCheckbox();
    void setIPCDefault();

protected:
    void customEvent(QEvent *event) override;

private:
    QByteArray m_record;
    CheckBox *m_selectAll;
    QList<CheckBox *> m_categories;
    QPushButton *m_cameraDefaults;
    QGroupBox *m_cameraGroup;
    QList<CheckBox *> m_cameras;
    // The answers of command 330 are ignored, but the library must not
    // hold this page as their receiver once the page is gone.
    RemoteConfig::RemoteCommand m_command{this};
};
