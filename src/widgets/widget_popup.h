#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

class Picture_label;
class QLabel;
class QTimer;
class QVBoxLayout;

// One toast: a small dark window that closes itself after its duration,
// which starts anew whenever the mouse leaves it. Kinds: 0 plain text,
// 1 picture file, 2 record file, 3 text file (log, list, report); a file
// toast shows a link to the file's folder and, for 1 and 2, a picture that
// opens the file. A text toast may instead offer one thing to do, as a link
// under its text.
class Widget_Popup : public QWidget
{
    Q_OBJECT
public:
    enum Kind { KindText = 0, KindPicture = 1, KindRecord = 2, KindTextFile = 3 };

    Widget_Popup(QWidget *parent, int durationMs);

    // Fills the toast and starts its timer; false when the text cannot be
    // shown as that kind (the caller then destroys the popup).
    bool setContent(const QString &text, int kind);
    // A text toast with `link` under the text: following it closes the
    // toast and runs `action`.
    void setContent(const QString &text, const QString &link, std::function<void()> action);

    QSize sizeHint() const override;

    int kind() const { return m_kind; }
    QString path() const { return m_path; }
    QPixmap pixmap() const { return m_pixmap; }
    QTimer *timer() const { return m_timer; }
    Picture_label *pictureLabel() const { return m_pictureLabel; }
    QLabel *textLabel() const { return m_textLabel; }

public slots:
    void closeResponse();
    void openFile();
    void openFolder(const QString &link);
    void followLink(const QString &link);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QTimer *m_timer = nullptr;
    Picture_label *m_pictureLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QPixmap m_pixmap;
    int m_kind = KindText;
    QString m_path;
    std::function<void()> m_action;
};
