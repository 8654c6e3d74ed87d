#pragma once

#include <QList>
#include <QObject>

class LUGroup;

// The group tree. Only what the change of user needs exists so far: it
// loads no groups yet, so it has none.
class LUGroupsModel : public QObject
{
    Q_OBJECT
public:
    explicit LUGroupsModel(QObject *parent = nullptr);

    // The top-level groups in tree order.
    QList<LUGroup *> groups() const;

private:
    QList<LUGroup *> m_groups;
};
