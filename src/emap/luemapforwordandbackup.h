#pragma once

#include <QObject>
#include <QPointer>
#include <QStack>

class LUEMapsModel;

// The maps the user visited, as a browser keeps pages: back and forward
// stacks of map IDs around the current one. -1 is the map grid and always
// exists; -2 means there is nothing to move to. Maps deleted meanwhile are
// skipped.
class LUEmapForwordAndBackup : public QObject
{
    Q_OBJECT
public:
    explicit LUEmapForwordAndBackup(LUEMapsModel *model, QObject *parent = nullptr);

    void setCurrentId(int id) { m_currentId = id; }
    int currentId() const { return m_currentId; }

    void visit(int id);
    int goBack();
    int goForward();
    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }

private:
    int step(QStack<int> &from, QStack<int> &to);
    bool exists(int id) const;

    QStack<int> m_back;
    QStack<int> m_forward;
    QPointer<LUEMapsModel> m_model;
    int m_currentId = -1;
};
