#pragma once

#include <QProxyStyle>

// Application style: a click with any button on a slider groove moves the
// handle straight there.
class LuProxyStyle : public QProxyStyle
{
    Q_OBJECT
public:
    LuProxyStyle();
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
