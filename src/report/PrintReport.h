// Printing the commissioning report through Qt's print dialog. It lives in the module
// kd4410-print (PrintModule.cpp), which the window loads at its first print, so that the
// program does not load Qt's print support (and what that loads) at every start.
#pragma once

#include <string>

class QWidget;

namespace report {

// The module's file name stem (platform::ModuleFileName) and its entry point.
inline constexpr const char* PrintModuleStem = "kd4410-print";
inline constexpr const char* PrintEntryPoint = "kd4410PrintReport";

// The entry point: shows the print dialog over parent and prints html (UTF-8) on A4 as chosen
// there; false when the operator cancels. Raises nothing.
using PrintReportFunction = bool (*)(QWidget* parent, const std::string* html);

}  // namespace report
