// A connected window polling with its own clock (a second a sample), and its trend window.
#pragma once

#include <QApplication>
#include <QCheckBox>

#include "app/DeviceSession.h"
#include "app/TrendWindow.h"
#include "support/DeviceWindowFixture.h"

namespace testsupport {

constexpr int64_t TrendStart = 1'765'000'000'000;

class TrendWindowFixture : public ConnectedWindowFixture {
protected:
    void SetUp() override {
        ConnectedWindowFixture::SetUp();
        window().session().clock = [this] { return now += 1000; };
        window().checkActualValue->setChecked(true);
        usb.writes.clear();
    }

    TTrendWindow& Open() {
        window().menuTrend->trigger();
        EXPECT_NE(window().trendWindow, nullptr);
        return *window().trendWindow;
    }

    // Polls once for each value.
    void Poll(std::vector<float> values) {
        const size_t count = values.size();
        ReportValues(std::move(values));
        for (size_t i = 0; i < count; ++i) window().Timer1Timer();
        QApplication::processEvents();
    }

    int64_t now = TrendStart;
};

}  // namespace testsupport
