#pragma once

#include "widgets/tabpage.h"

#include <QFrame>
#include <QModelIndex>

class LUGroup;
class LUGroupDevice;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct DevInfoRow;

// The device information page: on "Search Device" every device of every
// group is asked over HTTP for a status summary, each answer one row of the
// tree (identity, ports, disks, channels).
class Widget_DevInfo : public QFrame, public TabPage
{
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 5000;

    explicit Widget_DevInfo(QWidget *parent = nullptr);

    ViewType viewType() const override { return ViewType::DeviceInfo; }
    bool isBusy() const override { return false; }
    void stop() override {}

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *searchButton() const { return m_search; }
    // How long a device may take to answer before its request is dropped.
    void setTimeout(int ms) { m_timeoutMs = ms; }
    // Requests of the current search still open.
    int pendingRequests() const { return m_pending; }

    // The URL the page asks a device at, from its network parameter block;
    // empty when the block names no usable web port.
    static QString requestUrl(const QByteArray &networkBlock);

signals:
    // A reply was handled (with or without a row); tests wait on it.
    void replyHandled();

public slots:
    void OnOKButtonClic();
    void openGroupRequest(LUGroup *group, const QModelIndex &index);
    void HttpreplyFinished(QNetworkReply *reply);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void requestDevice(LUGroupDevice *node);
    void addRow(const DevInfoRow &row, QTreeWidgetItem *parent);

    QPushButton *m_search = nullptr;
    QTreeWidget *m_tree = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    // Replies carry the number of the search that sent them; one of an
    // earlier search finds the tree cleared since and is dropped.
    quint64 m_search_generation = 0;
    int m_pending = 0;
    int m_timeoutMs = DefaultTimeoutMs;
};
