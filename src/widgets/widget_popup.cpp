#include "widget_popup.h"

#include "core/logcategories.h"
#include "desktopopener.h"
#include "picture_label.h"
#include "toastfiles.h"

#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {
// Width of the text area: the toast's 200 pixels less its side margins.
constexpr int kLinkWidth = 160;
// A light green: plain green is too dark to read on the toast's dark ground.
constexpr QLatin1StringView kLinkColour("#6fcf6f");
} // namespace

Widget_Popup::Widget_Popup(QWidget *parent, int durationMs)
    : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("tooltip"));
    setFixedSize(200, 150);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowFlags(Qt::ToolTip);

    m_pictureLabel = new Picture_label(this);
    m_pictureLabel->setCursor(Qt::PointingHandCursor);
    m_pictureLabel->setScaledContents(true);
    connect(m_pictureLabel, &Picture_label::openFileReq, this, &Widget_Popup::openFile);

    m_textLabel = new QLabel(this);
    m_textLabel->setCursor(Qt::PointingHandCursor);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("color:white;"));
    m_textLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(m_textLabel, &QLabel::linkActivated, this, &Widget_Popup::followLink);

    m_layout = new QVBoxLayout(this);
    m_layout->setSpacing(2);
    m_layout->addWidget(m_pictureLabel, 1);
    m_layout->addWidget(m_textLabel);
    m_layout->setContentsMargins(20, 10, 20, 10);

    connect(m_timer, &QTimer::timeout, this, &Widget_Popup::closeResponse);
    m_timer->setInterval(durationMs);
}

bool Widget_Popup::setContent(const QString &text, int kind)
{
    m_kind = kind;
    m_path = text;
    const QString suffix = text.mid(text.lastIndexOf(QLatin1Char('.')) + 1).toLower();

    if (kind == KindText) {
        m_pictureLabel->hide();
        m_textLabel->setText(text);
        m_timer->start();
        return true;
    }

    QStringList suffixes;
    switch (kind) {
    case KindPicture:
        suffixes = ToastFiles::pictureSuffixes();
        break;
    case KindRecord:
        suffixes = ToastFiles::videoSuffixes();
        break;
    case KindTextFile:
        suffixes = ToastFiles::logSuffixes();
        break;
    default:
        return false;
    }
    if (!suffixes.contains(suffix))
        return false;

    // Measured with the label's own font: the style sheet may give it
    // another size than the application default.
    m_textLabel->ensurePolished();
    const QString elided = m_textLabel->fontMetrics().elidedText(text, Qt::ElideRight, kLinkWidth);
    // A file name may hold any character; escaped, it cannot end the link
    // early or add markup.
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setText(QStringLiteral("<a style=\"color:%1;\" href = \"").arg(kLinkColour) +
                         text.toHtmlEscaped() + QStringLiteral("\">") + elided.toHtmlEscaped() +
                         QStringLiteral("</a>"));

    if (kind == KindPicture || kind == KindRecord) {
        const QString picture = kind == KindPicture ? text : ToastFiles::snapshotPathOfRecord(text);
        if (!m_pixmap.load(picture))
            m_pixmap = QPixmap();
        m_pictureLabel->setPixmap(m_pixmap);
    } else {
        m_pictureLabel->hide();
    }
    m_timer->start();
    return true;
}

void Widget_Popup::setContent(const QString &text, const QString &link,
                              std::function<void()> action)
{
    m_kind = KindText;
    m_path = text; // as for a plain text toast
    m_action = std::move(action);
    m_pictureLabel->hide();
    // The text is a device's name and a message: escaped, it adds no markup
    // and no link of its own.
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setText(
        text.toHtmlEscaped() +
        QStringLiteral("<br><a style=\"color:%1;\" href=\"action\">").arg(kLinkColour) +
        link.toHtmlEscaped() + QStringLiteral("</a>"));
    m_timer->start();
}

QSize Widget_Popup::sizeHint() const
{
    return QSize(200, 150);
}

void Widget_Popup::closeResponse()
{
    m_timer->stop();
    disconnect(m_timer, &QTimer::timeout, this, &Widget_Popup::closeResponse);
    close();
    deleteLater();
}

void Widget_Popup::openFile()
{
    const QUrl url = QUrl::fromLocalFile(m_path);
    qCDebug(lcWidgets) << "str =" << url.toString();
    if (m_kind == KindPicture)
        DesktopOpener::openFile(m_path);
    else if (m_kind == KindRecord && !ToastFiles::playRecord(m_path))
        qCDebug(lcWidgets) << "no local file player to play" << m_path;
}

void Widget_Popup::openFolder(const QString &link)
{
    // Plain-text toasts carry no file; a link in their text is not ours.
    if (m_kind == KindText)
        return;
    DesktopOpener::showInFolder(link);
}

void Widget_Popup::followLink(const QString &link)
{
    if (!m_action) {
        openFolder(link);
        return;
    }
    // Taken first: the toast goes, and the action may open a modal window.
    const std::function<void()> action = std::exchange(m_action, nullptr);
    closeResponse();
    action();
}

void Widget_Popup::enterEvent(QEnterEvent *event)
{
    m_timer->stop();
    QWidget::enterEvent(event);
}

void Widget_Popup::leaveEvent(QEvent *event)
{
    m_timer->start();
    QWidget::leaveEvent(event);
}

void Widget_Popup::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
