// The window program as kd4410 runs it (RunWindowProgram), with one scene set up in it for the
// tests of its end (ProgramEndTest): another window, a dialog or a modal box open, the poll
// running. The transmitter is whichever libmpusbapi the library search finds (the simulator).
//   kd4410_scripted SCENE signal   prints "ready" once the scene stands; the test sends SIGTERM
//   kd4410_scripted SCENE close    the same, then closes the main window itself, as its close box
// Prints "no such scene" or "scene failed" and ends with 2 when the scene cannot be set up.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "app/MainF.h"
#include "app/Program.h"
#include "app/ReportDialog.h"
#include "app/TrendWindow.h"
#include "app/DeviceSession.h"

namespace {

void Say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Fail(const char* why) {
    Say(why);
    std::_Exit(2);
}

// The report of the transmitter: a read kept in the history (the read names the transmitter by
// its serial number), then File > Commissioning report....
TReportDialog* Report(TMainF& w) {
    if (!w.session().HasTransmitter()) Fail("scene failed: not connected");
    w.startupRead = true;  // read without its message
    w.CmVycist();
    w.startupRead = false;
    w.menuReport->trigger();
    auto* report = dynamic_cast<TReportDialog*>(w.reportDialog);
    if (report == nullptr) Fail("scene failed: no report (no records of the transmitter)");
    return report;
}

struct Scene {
    std::function<void(TMainF&)> open;
    bool modal;  // then it stands once its modal loop runs
    const char* modalClass = nullptr;  // the class the modal widget must be of, if any
};

const std::map<std::string, Scene>& Scenes() {
    static const std::map<std::string, Scene> scenes = {
        {"main", {[](TMainF&) {}, false}},
        {"trend", {[](TMainF& w) { w.menuTrend->trigger(); }, false}},
        {"trend-csv-dialog", {[](TMainF& w) {
                                  w.menuTrend->trigger();
                                  w.trendWindow->buttonSaveCsv->click();
                              },
                              true}},
        {"history", {[](TMainF& w) { w.menuHistory->trigger(); }, false}},
        {"report", {[](TMainF& w) { Report(w); }, false}},
        {"report-save-dialog", {[](TMainF& w) { Report(w)->saveButton->click(); }, true}},
        // Qt's print dialog, from the print module loaded now.
        {"report-print-dialog", {[](TMainF& w) { Report(w)->printButton->click(); }, true, "QPrintDialog"}},
        {"about-box", {[](TMainF& w) { w.menuAbout->trigger(); }, true}},
        {"language-chooser", {[](TMainF& w) { w.menuLanguageSelection->trigger(); }, true}},
        {"load-dialog", {[](TMainF& w) { w.menuReadConfigurationFromDisk->trigger(); }, true}},
        {"device-info-box", {[](TMainF& w) { w.buttonDeviceInfo->click(); }, true}},
        // "Set zero pressure", and once that is closed the question: a box after a box.
        {"zero-correction-boxes", {[](TMainF& w) { w.buttonZeroCorrection->click(); }, true}},
    };
    return scenes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || Scenes().count(argv[1]) == 0) Fail("no such scene");
    const std::string scene = argv[1];
    const bool closeItself = std::strcmp(argv[2], "close") == 0;
    return RunWindowProgram(argc, argv, [&scene, closeItself](TMainF& w) {
        // Once the loop runs: the start-up step at once (connected, configuration read), the
        // poll ticking, then the scene.
        QTimer::singleShot(0, &w, [&w, &scene, closeItself] {
            if (w.Timer3->isActive()) w.CCmPoStartu();
            w.checkActualValue->setChecked(true);
            const Scene& s = Scenes().at(scene);
            auto stands = [&w, closeItself] {
                Say("ready");
                if (closeItself) w.close();
            };
            if (s.modal) {
                // A tick inside the modal loop sees its box or dialog up.
                auto* watch = new QTimer(&w);
                QObject::connect(watch, &QTimer::timeout, &w, [watch, stands, &s] {
                    const QWidget* modal = QApplication::activeModalWidget();
                    if (modal == nullptr) return;
                    watch->stop();
                    if (s.modalClass != nullptr && !modal->inherits(s.modalClass))
                        Fail((std::string("scene failed: ") + modal->metaObject()->className() + " instead of " +
                              s.modalClass)
                                 .c_str());
                    stands();
                });
                watch->start(10);
                s.open(w);
            } else {
                s.open(w);
                stands();
            }
        });
    });
}
