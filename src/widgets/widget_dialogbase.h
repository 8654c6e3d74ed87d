#pragma once

#include <QWidget>

// The code a dialog content ends its dialog with; exec of the dialog returns it.
enum ResultType : int {
    RESULT_ACCEPTED = 1, // may carry a result object
    RESULT_YES = 0,
    RESULT_CANCEL = -1,
};

// Base of every dialog content. A content ends its dialog by emitting
// doneRequest; the object is only looked at for RESULT_ACCEPTED.
class Widget_DialogBase : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_DialogBase(QWidget *parent = nullptr);
    Widget_DialogBase(void *context, QWidget *parent);

signals:
    void doneRequest(ResultType result, QObject *resultObject);

protected:
    // Lets style sheets paint the background of plain QWidget subclasses.
    void paintEvent(QPaintEvent *event) override;

    // Whatever the creator handed over for the content's own use.
    void *context = nullptr;
};
