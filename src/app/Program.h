// The window program as its entry point runs it: the application, the main window with its
// About box and language chooser, closing by the system's termination signals, and the message
// loop until the main window closes.
#pragma once

#include <functional>

class TMainF;

// prepare runs once the main window is made, before it is shown (a program bound to the
// simulated transmitter sets its link there); what it leaves to the loop runs after the About
// box and the language chooser are made. An error escaping creation or the loop is shown
// in the standard error report. Returns 0 in every case.
int RunWindowProgram(int argc, char** argv, const std::function<void(TMainF&)>& prepare = nullptr);
