#include "widget_emap_object.h"

#include "emapcolours.h"
#include "luemapobject.h"

#include "alarm/model_alarms.h"
#include "core/iconpath.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QResizeEvent>
#include <QTimer>

namespace {
constexpr int BlinkMs = 500;
constexpr int Side = Widget_emap_Object::SquareSide;
constexpr int MarkedWidth = 100;
// Where the object's icon is drawn in its square.
constexpr QRect IconPlace(15, 5, 30, 30);
// Where the object's name starts.
constexpr int NameTop = 40;

const char *const MarkIcons[3] = {"emap-alarm-motion", "emap-alarm-io", "emap-alarm-videoLoss"};

// A build without the icons still blinks: the mark shows a plain square.
QPixmap markPicture(int kind)
{
    const QPixmap icon(iconPath(QLatin1String(MarkIcons[kind])));
    if (!icon.isNull())
        return icon.scaled(20, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPixmap plain(20, 20);
    plain.fill(Qt::red);
    return plain;
}

// The icon of an object type at the size it is drawn, scaled once for every
// object of that type: each object decoding its own copy and scaling it at
// each paint cost a large map more than placing its objects.
QPixmap typeIcon(int type, qreal ratio)
{
    const char *name = type == LUEmapObject::HotSpot     ? "emap-hotspot"
                       : type == LUEmapObject::HotRegion ? "emap-hot-region"
                                                         : nullptr;
    if (!name)
        return QPixmap();
    const QString key = QStringLiteral("emap-object-icon:%1@%2").arg(type).arg(ratio);
    QPixmap icon;
    if (QPixmapCache::find(key, &icon))
        return icon;
    const QPixmap source(iconPath(QLatin1String(name)));
    if (source.isNull())
        return QPixmap();
    // Painted as the square painted the icon itself, so that the pixels
    // come out the same.
    icon = QPixmap(IconPlace.size() * ratio);
    icon.setDevicePixelRatio(ratio);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.drawPixmap(QRect(QPoint(0, 0), IconPlace.size()), source);
    }
    QPixmapCache::insert(key, icon);
    return icon;
}
} // namespace

Widget_emap_Object::Widget_emap_Object(LUEmapObject *object, QWidget *parent)
    : QWidget(parent), m_object(object)
{
    setObjectName(QStringLiteral("Widget_emap_Object"));
    setMinimumSize(100, 60);
    setMaximumSize(101, 60);
    m_square = new QWidget(this);
    m_square->setObjectName(QStringLiteral("m_Emapobject"));
    m_square->setGeometry(0, 0, Side, Side);
    // The square stays a widget for its tool tip and its presses, but this
    // widget paints it (paintEvent): a pan or zoom step repaints every
    // object in view, and a paint event per object costs half of one for
    // the object and one for its square.
    m_square->setUpdatesEnabled(false);
    m_videoloss = new QLabel(this);
    m_videoloss->setObjectName(QStringLiteral("m_videoloss"));
    m_inputIO = new QLabel(this);
    m_inputIO->setObjectName(QStringLiteral("m_inputIO"));
    m_motion = new QLabel(this);
    m_motion->setObjectName(QStringLiteral("m_motion"));
    for (QLabel *mark : {m_videoloss, m_inputIO, m_motion})
        mark->resize(20, 20);

    setColor(EmapColours::colour(object ? object->ColorName : QString()));
    m_name = object ? object->Name : QString();
    m_nameText.setTextFormat(Qt::PlainText);
    m_nameText.setText(displayName());
    for (QLabel *mark : {m_videoloss, m_inputIO, m_motion})
        mark->hide();
    setFixedWidth(Side);
    setFixedHeight(Side);
    // The timer runs only while a mark is shown: a map of many hot spots
    // costs nothing between alarms.
    m_timer = new QTimer(this);
    m_timer->setInterval(BlinkMs);
    connect(m_timer, &QTimer::timeout, this, &Widget_emap_Object::AlarmLightFlicke);
    m_square->setToolTip(m_name);
    m_motion->move(60, 0);
    m_inputIO->move(60, 20);
    m_videoloss->move(60, 40);
}

Widget_emap_Object::~Widget_emap_Object()
{
    m_timer->stop();
    // Qt's own marking of the place left goes to a widget whose updates
    // are off.
    if (m_paintedByCanvas && isVisible() && parentWidget())
        parentWidget()->update(geometry());
}

void Widget_emap_Object::setPaintedByCanvas(bool byCanvas)
{
    if (byCanvas == m_paintedByCanvas)
        return;
    m_paintedByCanvas = byCanvas;
    setUpdatesEnabled(!byCanvas);
}

void Widget_emap_Object::repaintPart(const QRect &part)
{
    if (!m_paintedByCanvas)
        update(part);
    else if (QWidget *parent = parentWidget(); parent && isVisible())
        parent->update(part.translated(pos()));
}

bool Widget_emap_Object::event(QEvent *event)
{
    // What Qt marks for repaint on this widget itself when it shows, moves,
    // grows, changes font or is raised is lost while its updates are off:
    // the canvas that draws it is marked instead.
    if (m_paintedByCanvas) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::ZOrderChange:
        case QEvent::FontChange:
            repaintPart(rect());
            break;
        case QEvent::Resize:
            repaintPart(rect().united(QRect(QPoint(), static_cast<QResizeEvent *>(event)->oldSize())));
            break;
        case QEvent::Hide:
            if (QWidget *parent = parentWidget())
                parent->update(geometry());
            break;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

QLabel *Widget_emap_Object::alarmMark(int kind) const
{
    switch (kind) {
    case 0:
        return m_motion;
    case 1:
        return m_inputIO;
    case 2:
        return m_videoloss;
    }
    return nullptr;
}

void Widget_emap_Object::updateSquare()
{
    repaintPart(m_square->geometry());
}

void Widget_emap_Object::select()
{
    m_selected = true;
    updateSquare();
}

void Widget_emap_Object::unselect()
{
    m_selected = false;
    updateSquare();
}

void Widget_emap_Object::setColor(const QColor &colour)
{
    m_colour = colour;
    // As QPainter::setPen takes a colour.
    m_pen = QPen(colour.isValid() ? colour : QColor(Qt::black));
    updateSquare();
}

void Widget_emap_Object::setName(const QString &name)
{
    m_name = name;
    m_nameText.setText(displayName());
    m_nameLaidOut = false;
    updateSquare();
}

void Widget_emap_Object::updateToolTip()
{
    if (m_object)
        m_square->setToolTip(m_object->Name);
}

QString Widget_emap_Object::displayName(const QString &name)
{
    return name.size() <= 8 ? name : name.left(5) + QStringLiteral("...");
}

QString Widget_emap_Object::displayName() const
{
    return displayName(m_name);
}

bool Widget_emap_Object::anyMarkShown() const
{
    return !m_motion->isHidden() || !m_inputIO->isHidden() || !m_videoloss->isHidden();
}

void Widget_emap_Object::showAlarm(const Model_Alarm *alarm)
{
    if (!alarm)
        return;
    const QString tip = QStringLiteral("AlarmTime : %1  \nAlarmType : %2\nAlarmInfo  : %3")
                            .arg(alarm->time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                 alarm->typeText(), alarm->stateText);
    if (QLabel *mark = alarmMark(alarm->kind)) {
        mark->setPixmap(markPicture(alarm->kind));
        mark->setToolTip(tip);
        mark->show();
    }
    if (!anyMarkShown())
        return;
    setFixedWidth(MarkedWidth);
    m_timer->start(BlinkMs);
    repaintPart(rect());
}

void Widget_emap_Object::AlarmLightFlicke()
{
    for (int kind = 0; kind < 3; ++kind) {
        QLabel *mark = alarmMark(kind);
        if (mark->pixmap().isNull()) {
            mark->setFixedSize(20, 20);
            mark->setPixmap(markPicture(kind));
        } else {
            mark->setPixmap(QPixmap());
        }
    }
}

void Widget_emap_Object::stopAlarm()
{
    setFixedWidth(Side);
    for (QLabel *mark : {m_motion, m_inputIO, m_videoloss}) {
        mark->setPixmap(QPixmap());
        mark->update();
        mark->hide();
    }
    m_timer->stop();
}

void Widget_emap_Object::hideAlarmMarks()
{
    for (QLabel *mark : {m_motion, m_inputIO, m_videoloss})
        mark->hide();
    setFixedWidth(Side);
    // Nothing left to blink.
    m_timer->stop();
    repaintPart(rect());
}

void Widget_emap_Object::paintEvent(QPaintEvent *event)
{
    if (m_paintedByCanvas || !event->rect().intersects(m_square->geometry()))
        return;
    QPainter painter(this);
    // Beside the square only the alarm marks draw: a long name stops at
    // the square's edge.
    if (width() > Side)
        painter.setClipRect(m_square->geometry());
    paintSquare(painter, QPoint(0, 0));
}

void Widget_emap_Object::paintOnParent(QPainter &painter)
{
    if (painter.font() != font())
        painter.setFont(font());
    const QPoint at = pos();
    // This widget's own painter stops at its edges.
    const bool clipped = m_nameOverflows || !m_nameLaidOut;
    if (clipped)
        painter.setClipRect(geometry());
    paintSquare(painter, at);
    if (clipped)
        painter.setClipping(false);
}

void Widget_emap_Object::paintSquare(QPainter &painter, QPoint at)
{
    painter.setPen(m_pen);
    if (m_selected) {
        const QRect r(at, QSize(Side, Side));
        const int left = r.left();
        const int top = r.top();
        const int right = r.right();
        const int bottom = r.bottom();
        // Each mark covers x1..x2, y1..y2 inclusive.
        const auto mark = [&painter](int x1, int y1, int x2, int y2) {
            painter.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(0, 0, -1, -1));
        };
        mark(left + 10, top, left + 14, top + 4);
        mark(right - 15, top, right - 11, top + 4);
        mark(left + 10, bottom - 20, left + 14, bottom - 16);
        mark(right - 15, bottom - 20, right - 11, bottom - 16);
    }
    if (!m_object)
        return;
    // Fetched and laid out once, not at every paint: a map shows many
    // objects and repaints all of them at each pan or zoom step.
    const qreal ratio = devicePixelRatioF();
    if (m_iconRatio != ratio) {
        m_icon = typeIcon(m_object->Type, ratio);
        m_iconRatio = ratio;
    }
    if (!m_icon.isNull())
        painter.drawPixmap(at + IconPlace.topLeft(), m_icon);
    if (!m_nameLaidOut || m_nameFont != painter.font()) {
        m_nameFont = painter.font();
        m_nameText.prepare(painter.transform(), m_nameFont);
        m_nameLaidOut = true;
        // With a few pixels to spare for glyphs reaching past their advance.
        const QSizeF size = m_nameText.size();
        constexpr qreal Spare = 4;
        m_nameOverflows = (Side - size.width()) / 2 < Spare || NameTop + size.height() + Spare > Side;
    }
    const QSizeF text = m_nameText.size();
    painter.drawStaticText(QPointF(at.x() + (Side - text.width()) / 2, at.y() + NameTop),
                           m_nameText);
}

void Widget_emap_Object::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool editing = m_editMode ? m_editMode() : false;
    if (!editing)
        stopAlarm();
    emit eMapObjectPress();
    event->accept();
}

void Widget_emap_Object::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit eMapObjectDBPress();
    event->accept();
}
