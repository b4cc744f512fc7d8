/*
 * Turns how far a read got, or the stage a write stopped at, into the step names the history
 * records; a write's stage indexes the five names in order.
 */
#include "history/Steps.h"

namespace history {

std::string ReadStepName(const device::ConfigurationCollector& collector) {
    if (!collector.blocksRead) return "the nominal range and specific gravity";
    if (collector.fieldsRead >= 12) return "the closing command";
    static const char* const fields[] = {"lower value", "higher value", "mode"};
    // For example, fieldsRead 4 gives 4 / 3 + 1 = 2 and 4 % 3 = 1: "output 2 higher value".
    return "output " + std::to_string(collector.fieldsRead / 3 + 1) + " " + fields[collector.fieldsRead % 3];
}

std::string WriteStepName(device::WriteStage stage) {
    static const char* const names[] = {
        "specific gravity and outputs 1-4 not written", "specific gravity and outputs 1-4 not verified",
        "specific gravity written, outputs 1-4 not verified", "all written, the closing command failed", "done"};
    return names[static_cast<int>(stage)];
}

}  // namespace history
