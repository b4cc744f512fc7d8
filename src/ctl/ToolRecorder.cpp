/*
 * Adapts the history recorder to the command-line tool. A recorder exists only when the command
 * has an operation to record and recording was not turned off; otherwise every method returns an
 * empty string. Whole keeps a single record, while Begin and End keep a change as a started record
 * and then its outcome. Fill sets the operation and result from the command's error and exit code.
 * The destructor drains pending sends to the plant database within a time bound.
 */
#include "ctl/ToolRecorder.h"

#include <chrono>
#include <iostream>

#include "ctl/Interrupt.h"
#include "ctl/ToolError.h"
#include "history/Recorder.h"

namespace ctl {

ToolRecorder::ToolRecorder(std::optional<history::Operation> operation, const HistoryOptions& history)
    : operation_(operation), history_(history) {
    if (operation_ && !history.noRecord)
        recorder_ = std::make_unique<history::Recorder>("kd4410ctl", KD4410_VERSION,
                                                        history::HistoryStore::DefaultPath(), history.database);
}

ToolRecorder::~ToolRecorder() {
    if (!recorder_) return;
    // Ctrl-C ends the tool at once: the plant gets nothing more of its time.
    const auto bound = std::chrono::milliseconds(StopAsked() ? 0 : static_cast<int64_t>(history_.plantWait * 1000));
    const history::Problems problems = recorder_->Drain(bound, [] { return StopAsked(); });
    if (!problems.plant.empty())
        std::cerr << "kd4410ctl: history: " << problems.plant
                  << "; the records stay in the local history and go with the next run or kd4410ctl history "
                     "--sync"
                  << std::endl;
}

void ToolRecorder::Fill(history::Record& record, const std::string& error, int code) const {
    record.operation = *operation_;
    if (!error.empty()) {
        record.result = code == ExitInterrupted ? history::Result::Interrupted : history::Result::Failed;
        // A record without a serial failed before a transmitter was identified, so its step is
        // marked as connecting.
        if (record.failedStep.empty()) record.failedStep = record.serial ? error : "connecting: " + error;
    } else {
        // Success keeps Verified when the command set it, and otherwise becomes Done.
        record.result = record.result == history::Result::Verified ? history::Result::Verified : history::Result::Done;
    }
}

std::string ToolRecorder::Whole(history::Record& record, const std::string& error, int code) {
    if (!recorder_) return {};
    Fill(record, error, code);
    record.tag = history_.tag;
    // The command-line note comes first: note N and record note R give "N; R".
    if (!history_.note.empty()) record.note = history_.note + (record.note.empty() ? "" : "; " + record.note);
    return recorder_->Add(record).local;
}

std::string ToolRecorder::Begin(history::Record& started) {
    if (!recorder_) return {};
    started.operation = *operation_;
    started.tag = history_.tag;
    started.note = history_.note;
    return recorder_->Begin(started).local;
}

std::string ToolRecorder::End(const history::Record& started, history::Record& outcome, const std::string& error,
                              int code) {
    if (!recorder_) return {};
    Fill(outcome, error, code);
    // The end carries the outcome only; what was found and meant is in the started record.
    history::Record ended;
    ended.result = outcome.result;
    ended.failedStep = outcome.failedStep;
    ended.asLeft = outcome.asLeft;
    ended.zeroOffsetAfter = outcome.zeroOffsetAfter;
    return recorder_->End(started, ended).local;
}

}  // namespace ctl
