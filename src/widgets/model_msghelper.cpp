#include "model_msghelper.h"

#include "widget_popup.h"

#include <QGuiApplication>
#include <QScreen>

Model_MsgHelper::Model_MsgHelper(QObject *parent) : QObject(parent) {}

void Model_MsgHelper::showMessage(const QString &text)
{
    showMessage(text, Widget_Popup::KindText, DefaultDurationMs);
}

void Model_MsgHelper::showMessage(const QString &text, int durationMs)
{
    showMessage(text, Widget_Popup::KindText, durationMs);
}

void Model_MsgHelper::showMessage(const QString &text, int kind, int durationMs)
{
    if (text.isEmpty())
        return;
    auto *popup = new Widget_Popup(nullptr, durationMs);
    if (!popup->setContent(text, kind)) {
        delete popup;
        return;
    }
    place(popup);
}

void Model_MsgHelper::showMessage(const QString &text, const QString &link,
                                  std::function<void()> action)
{
    if (text.isEmpty())
        return;
    auto *popup = new Widget_Popup(nullptr, LinkDurationMs);
    popup->setContent(text, link, std::move(action));
    place(popup);
}

void Model_MsgHelper::place(QWidget *popup)
{
    QRect area(0, 0, 800, 600);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Relative to the available area, so that a panel at the top or left, or
    // a primary screen that does not start at (0, 0), keeps the toast in the
    // bottom-right corner of that screen.
    const QSize size = popup->size();
    popup->move(area.x() + area.width() - size.width() - 1,
                area.y() + area.height() - size.height());
    popup->show();
}
