#include "app/Program.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <memory>

#include "app/ChooseLanguage.h"
#include "app/ErrorReport.h"
#include "app/MainF.h"
#include "app/Oprog.h"
#include "app/ToolkitArguments.h"
#include "platform/NumberText.h"
#include "app/TerminationSignals.h"

int RunWindowProgram(int argc, char** argv, const std::function<void(TMainF&)>& prepare) {
    static char fallbackName[] = "kd4410";
    ToolkitArguments toolkit(argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName);
    QApplication application(toolkit.argc, toolkit.argv);
    application.setApplicationName(QStringLiteral("kd4410"));
    // No application display name: Qt would append it to every window title.
    application.setDesktopFileName(QStringLiteral(KD4410_APP_ID));  // matches the desktop entry
    // The program ends when the main window closes, and only then (TMainF::closeEvent): not when
    // Qt finds no window visible, a decision that a window shown meanwhile cancels.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString separator = QLocale::system().decimalPoint();
    if (!separator.isEmpty()) platform::SetDecimalSeparator(separator.front().unicode());

    // Errors escaping creation or the loop end in the standard report; the result is 0 regardless.
    QtUserDialogs reportDialogs;
    RunReportingErrors(reportDialogs, nullptr, [&prepare, &reportDialogs] {
        TMainF window;
        // The About box and the language chooser, hidden until asked for, are made on the
        // loop's first turn, before anything else can run there: the window goes to the screen
        // without waiting for them. An error making them ends the program as before the loop.
        std::unique_ptr<TOProgramu> about;
        std::unique_ptr<TformChooseLanguage> chooser;
        QTimer::singleShot(0, &window, [&window, &about, &chooser, &reportDialogs] {
            bool made = false;
            RunReportingErrors(reportDialogs, nullptr, [&] {
                about = std::make_unique<TOProgramu>(&window);
                chooser = std::make_unique<TformChooseLanguage>(&window);
                made = true;
            });
            if (!made) QCoreApplication::exit(0);
        });
        if (prepare) prepare(window);
        TerminationSignals closeOnSignal(&window);
        window.show();
        QApplication::exec();
    });
    return 0;
}
