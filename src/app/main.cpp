// Entry point: the window program (app/Program.cpp).
#include "app/MainF.h"
#include "app/Program.h"
#ifdef KD4410_SIMULATED_TRANSMITTER
#include "app/DeviceSession.h"
#include "device/Transmitter.h"
#endif

int main(int argc, char** argv) {
    return RunWindowProgram(argc, argv, [](TMainF& window) {
#ifdef KD4410_SIMULATED_TRANSMITTER
        // kd4410-demo: the simulated transmitter's library beside the program, by its full path
        // (on Windows a library of the same name beside the program would always win the search).
        window.session().createTransmitter = [] {
            return std::make_unique<device::Transmitter>(
                std::make_unique<device::DynamicUsbLibrary>(device::SimulatorLibraryLocation()));
        };
#else
        (void)window;
#endif
    });
}
