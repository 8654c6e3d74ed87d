#pragma once

// The client's toasts as a test sees them: every visible one, by its text or,
// for a toast that links a file, by the file's path.

#include <QObject>
#include <QStringList>

namespace testsupport {

// The toasts shown while it lives, by their texts (or paths) as toasts()
// gives them, whether or not they are still shown: on a starved machine a
// toast's own seconds may run out before a test looks.
class ToastLog : public QObject
{
public:
    ToastLog();
    ~ToastLog() override;
    QStringList texts() const { return m_texts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_texts;
};

QStringList toasts();
// Closes every toast, shown or not, and lets them go at once.
void closeToasts();
// Whether a visible toast shows the language text of that id.
bool toasted(int textId);
// Clicks the link under the text of the visible toast that shows `text`;
// false when no such toast is shown.
bool followToastLink(const QString &text);

} // namespace testsupport
