/*
 * Works out how many channels to list, then refills the combo with its signals blocked.
 */
#include "analysisframe.h"

#include "remoteconfig/framework/remotedeviceinfo.h"

#include "core/languagetable.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace AnalysisFrame {

void listChannels(QComboBox *combo, const RemoteDeviceInfo *info, int channelCount, int records,
                  int keep)
{
    const int divisor = qMax(1, info ? int(info->byteAt(ListDivisor)) : 1);
    // With 16 channels, a divisor of 4 and 8 records, 4 entries are listed; a keep of 5 then falls
    // back to row 0.
    const int listed = qMin(qMax(channelCount / divisor, 1), records);
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (int n = 1; n <= listed; ++n)
        combo->addItem(languageText(1487) + QString::number(n));
    combo->setCurrentIndex(keep >= 0 && keep < listed ? keep : 0);
}

} // namespace AnalysisFrame
