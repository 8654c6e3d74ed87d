#pragma once

#include "core/serviceslot.h"

#include <QObject>

class Model_MsgHelper;
class QWidget;

// Creates the one instance of each global model and service for the whole
// run, in the order the start-up needs them, and owns them as its Qt
// children. The getters live with each type's own layer (data/dataservices.h,
// widgets/model_msghelper.h, distributor/devmsgdistributor.h,
// alarm/model_alarms.h); this class is the composition root that fills them
// and connects the models to the features that follow them.
class Model_ServiceLocator : public QObject
{
    Q_OBJECT
public:
    explicit Model_ServiceLocator(QObject *parent = nullptr);
    ~Model_ServiceLocator() override;

    // Users model, toast model and log timer: what the login needs.
    void createCoreServices();
    // Everything else; called after a successful login.
    void createModels();

    static Model_MsgHelper *msgHelper();
};

namespace Service {
void setMainWindow(QWidget *window);
} // namespace Service
