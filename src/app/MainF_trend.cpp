// The trend window, opened from View > Trend...: it observes the device session.
#include "app/DeviceSession.h"
#include "app/MainF.h"
#include "app/TrendWindow.h"

void TMainF::menuTrendClick() {
    if (trendWindow == nullptr) trendWindow = new TTrendWindow(session(), dialogs(), StatusBar1, this);
    trendWindow->show();
    trendWindow->raise();
    trendWindow->activateWindow();
    trendWindow->Refresh();
}
