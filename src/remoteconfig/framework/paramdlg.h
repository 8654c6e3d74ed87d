#pragma once

#include "device/channelstates.h"
#include "widgets/widget_dialogbase.h"

#include <QByteArray>

class QLabel;
class QVBoxLayout;
class QLUFactory;
struct RemoteDeviceInfo;

// Base of every remote configuration page: the device it talks to and the
// four operations through which the window drives it. getParam and
// getDefaultParam return 0 on success and 1 on failure; setParam returns 0
// on success, 1 on failure and -1 when the page wrote nothing now and has
// told the user itself. A page without session or device record fails
// every device operation.
class ParamDlg : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit ParamDlg(QWidget *parent = nullptr);
    ~ParamDlg() override;

    void setDeviceInfo(RemoteDeviceInfo *info);
    RemoteDeviceInfo *deviceInfo() const { return m_deviceInfo; }
    bool paramSetEnabled() const;
    bool userRightsFlag() const;
    void setSdCardPageShown(int shown) { m_sdCardPage = shown; }
    int sdCardPageShown() const { return m_sdCardPage; }
    void setSession(QLUFactory *session) { m_session = session; }
    QLUFactory *session() const { return m_session; }
    void setChannelCount(int count) { m_channelCount = count; }
    int channelCount() const { return m_channelCount; }
    // The states of the device's IP channels, for network and hybrid
    // recorders; unavailable otherwise.
    void setChannelStates(const ChannelStates &states) { m_channelStates = states; }
    const ChannelStates &channelStates() const { return m_channelStates; }
    int deviceType() const { return m_deviceType; }
    int familyCode() const { return m_familyCode; }
    bool familyFlag() const { return m_familyFlag; }
    // The window's index of the page, whose modified byte its edits set.
    void setPageIndex(int index) { m_pageIndex = index; }
    int pageIndex() const { return m_pageIndex; }

    QLabel *infoLabel() const { return m_info; }
    // The page's column: the information label top pixels below the
    // margin (on every side) and gap pixels above what follows.
    QVBoxLayout *infoColumn(int gap, int margin = 12, int top = 6);
    // The page's name in the window's status line: the information label's
    // text up to its first ":" ("FTP: uploads of the device"). A text
    // without one may be a whole sentence, so then the page's title names
    // it, or the text itself on a page that has no title.
    QString pageName() const;
    // The name the window lists the page under: its button's caption.
    void setTitle(const QString &title) { m_title = title; }

    // Reads the device's current values: readValues(false).
    virtual int getParam();
    // Reads the factory values, readValues(true); once shown they count as
    // the user's edit.
    virtual int getDefaultParam();
    virtual int setParam() = 0;
    virtual void initPage() {}
    // Pages with a live preview while shown.
    virtual void startPreview() {}
    virtual void stopPreview() {}

protected:
    // The device's current (defaults false) or factory values into the
    // controls: 0 on success, 1 on failure. A page that reads otherwise
    // overrides getParam and getDefaultParam instead; one that reads
    // nothing leaves both.
    virtual int readValues(bool defaults);
    // A page that filled its controls with device values: edits count now.
    void setPageReady();
    // Loaded defaults count as the user's edit.
    void reportDefaultsLoaded();
    // Marks the page's byte and tells the window ("remotesetWidget" among
    // the parent and the four widgets above it).
    void customEvent(QEvent *event) override;

private:
    QLabel *m_info;
    QString m_title;
    RemoteDeviceInfo *m_deviceInfo = nullptr;
    ChannelStates m_channelStates;
    bool m_familyFlag = false;
    int m_channelCount = 0;
    int m_deviceType = 0;
    int m_sdCardPage = 1;
    int m_familyCode = 0;
    int m_pageIndex = -1;
    QLUFactory *m_session = nullptr;
};
