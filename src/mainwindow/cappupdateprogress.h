#pragma once

#include "widgets/widget_dialogbase.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The content of the download progress dialog of the client update.
class CAppUpdateProgress : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit CAppUpdateProgress(QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void OnClickCancel();

private:
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};
