/*
 * Reading, writing and edit tracking shared by the pages: both getters funnel into readValues, and
 * a successful load of defaults posts a ParamChangedEventType. customEvent turns that event, the
 * page's own or a control's, into a set modified byte and a PageModifiedEventType for the window.
 * The events are posted, so both steps run later from the event loop.
 */
#include "paramdlg.h"

#include "pageeditstate.h"
#include "paramwidgets.h"
#include "remotedeviceinfo.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace RemoteConfig;

ParamDlg::ParamDlg(QWidget *parent) : Widget_DialogBase(parent), m_info(new QLabel(this))
{
    hide();
    m_info->setObjectName(QStringLiteral("info"));
    m_info->setFixedSize(560, 50);
    m_info->setWordWrap(true);
}

ParamDlg::~ParamDlg()
{
    m_channelCount = 0;
    m_session = nullptr;
}

void ParamDlg::setDeviceInfo(RemoteDeviceInfo *info)
{
    m_deviceInfo = info;
    // Null replaces only the pointer; type and family keep the values of the last device.
    if (!info)
        return;
    m_deviceType = info->deviceKind();
    m_familyCode = info->familyCode();
    m_familyFlag = info->cameraFamily();
}

bool ParamDlg::paramSetEnabled() const
{
    return m_deviceInfo && m_deviceInfo->acceptsWrites();
}

bool ParamDlg::userRightsFlag() const
{
    return m_deviceInfo && m_deviceInfo->userRights();
}

QVBoxLayout *ParamDlg::infoColumn(int gap, int margin, int top)
{
    // Installs the layout on the page, which can hold only one, so call this once. With the
    // default arguments the label starts 12 + 6 = 18 pixels down.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addSpacing(top);
    layout->addWidget(infoLabel());
    layout->addSpacing(gap);
    return layout;
}

QString ParamDlg::pageName() const
{
    const QString text = m_info->text();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return text.left(colon);
    return m_title.isEmpty() ? text : m_title;
}

int ParamDlg::getParam()
{
    return readValues(false);
}

int ParamDlg::getDefaultParam()
{
    const int result = readValues(true);
    if (result == 0)
        reportDefaultsLoaded();
    return result;
}

int ParamDlg::readValues(bool defaults)
{
    // Success without reading anything, so getDefaultParam on such a page still reports an edit.
    Q_UNUSED(defaults);
    return 0;
}

void ParamDlg::setPageReady()
{
    PageEditState::active().paramPageReady = true;
}

void ParamDlg::reportDefaultsLoaded()
{
    // reportEdit starts at the parent and would miss a page that is itself the named widget.
    if (objectName() == QLatin1String("pageWidget"))
        QCoreApplication::postEvent(this, new QEvent(ParamChangedEventType));
    else
        reportEdit(this);
}

void ParamDlg::customEvent(QEvent *event)
{
    if (event->type() != ParamChangedEventType)
        return;
    PageEditState::active().setModified(m_pageIndex, true);
    QWidget *w = parentWidget();
    for (int level = 0; w && level < 5; ++level, w = w->parentWidget()) {
        if (w->objectName() == QLatin1String("remotesetWidget")) {
            QCoreApplication::postEvent(w, new QEvent(PageModifiedEventType));
            return;
        }
    }
}
