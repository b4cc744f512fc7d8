// The commands that change a transmitter: write (read, check, write, read back, verify) and
// zero. Both stop cleanly on Ctrl-C, SIGTERM or SIGHUP: the exchange in flight is finished,
// nothing further is written, and what the transmitter holds is reported.
#include <cmath>
#include <memory>
#include <ostream>

#include "platform/CheckedArithmetic.h"
#include "config/ConfigurationFields.h"
#include "config/Units.h"
#include "ctl/TransmitterCommands.h"
#include "device/Zero.h"
#include "ctl/Interrupt.h"
#include "ctl/ToolError.h"
#include "ctl/Watch.h"
#include "history/Steps.h"
#include "platform/Text.h"
#include "device/Transmitter.h"

namespace ctl {
namespace {

// Local ISO time for the JSON stamps written_at, verified_at and measured_at.
std::string Now() { return LocalIsoTime(std::chrono::system_clock::now()); }

// Plain == on the written and the read-back offset, so -0 and +0 count as the same.
bool Same(float a, float b) { return a == b; }

struct FieldState {
    std::string field;
    std::string status;  // verified, written but not verified, not written, not verified (reads ...)
};

// What each field that was to change holds now. sentGravity and sentOutputs: their frames went
// out (an exchange that failed may still have reached the EEPROM).
std::vector<FieldState> FieldStates(const std::vector<FieldDifference>& changes,
                                    const std::optional<device::DeviceConfiguration>& after,
                                    const files::StrictConfigFile& file, const DisplayUnit& unit, bool sentGravity,
                                    bool sentOutputs) {
    std::vector<FieldState> states;
    std::vector<FieldDifference> wrong;
    // Without a read-back, wrong stays empty, and each status comes only from whether its frame
    // went out.
    if (after) wrong = Compare(file, *after, unit);
    for (const FieldDifference& change : changes) {
        // The specific gravity has a frame of its own; every other change goes out with the
        // outputs.
        const bool sent = change.kind == FieldDifference::Gravity ? sentGravity : sentOutputs;
        std::string status;
        if (!after) {
            status = sent ? "written but not verified" : "not written";
        } else {
            status = "verified";
            // A field that still differs from the file either kept its old value (not written) or
            // holds something else (not verified). For example, a gravity to change from 1000 to
            // 1020 that reads back 1000 still equals its old value, so it is "not written".
            for (const FieldDifference& w : wrong)
                if (w.field == change.field)
                    status = config::SameFieldValue(w.actualValue, change.actualValue)
                                 ? "not written"
                                 : "not verified (reads " + w.actual + ")";
        }
        states.push_back({change.field, status});
    }
    return states;
}

}  // namespace

int WriteCommand(Session& session, const Target& target, const Options& options, const ConfigSource& source,
                 Report& report) {
    const files::StrictConfigFile& file = source.file;
    report.record.fileName = source.name;
    report.record.fileSha256 = source.sha256;
    // The failed step goes straight into the record, so a failed read leaves it naming this read.
    const device::DeviceConfiguration before =
        ReadWhole(session, target, "the read before writing", false, &report.record.failedStep);
    report.record.asFound = before;
    // Checked against the transmitter's nominal range before anything is compared or written.
    CheckAgainstTransmitter(source, before.nominalRange);
    const DisplayUnit unit = MakeUnit(options.unit, file.specificGravity);
    const std::vector<FieldDifference> changes = Compare(file, before, unit);
    report.json = {{"file", source.name}, {"sha256", source.sha256}, {"unit", unit.text},
                   {"found", ConfigurationJson(before, unit)}, {"changes", DifferencesJson(changes, unit)},
                   {"written", false}, {"verified", false}};
    if (changes.empty()) {
        // Nothing to write: the EEPROM is spared a write cycle.
        report.out << Who(target) << ": already holds " << source.name << "\n";
        report.json["already_held"] = true;
        report.json["verified"] = true;
        report.record.asLeft = before;
        report.record.result = history::Result::Verified;
        return ExitSuccess;
    }
    // Every change is listed before the dry-run check, so a dry run prints what would be written.
    for (const FieldDifference& d : changes) report.out << d.field << ": " << d.actual << " -> " << d.expected << "\n";
    if (options.dryRun) {
        report.json["dry_run"] = true;
        // A dry run leaves the transmitter as found, and the result stays as the record had it.
        report.record.asLeft = before;
        return ExitSuccess;
    }
    // A stop asked here ends the command before the first frame, with nothing written.
    if (StopAsked()) throw ToolError(ExitInterrupted, Who(target) + ": interrupted before writing; nothing written");

    // The intended configuration keeps the nominal range and every other value from the read. Only
    // the specific gravity and the outputs come from the file.
    device::DeviceConfiguration intended = before;
    intended.specificGravity = file.specificGravity;
    intended.outputs = file.outputs;
    report.record.toWrite = intended;
    // The record, with as found and to write, goes to beforeChange before any changing frame. If
    // that raises, the write never starts.
    if (report.beforeChange) report.beforeChange(report.record);

    auto image = std::make_unique<device::EepromImage>();
    // Passed by pointer and read afterwards to learn how far the write came.
    device::WriteStage stage = device::WriteStage::Opening;
    bool stopped = false;
    std::string failure;
    report.json["written_at"] = Now();
    try {
        session.transmitter().WriteConfiguration(
            target.index, [&file] { return file.specificGravity; }, file.outputs, *image, &stage,
            [] { return StopAsked(); });
    } catch (const device::WriteStopped&) {
        stopped = true;
    } catch (const device::DeviceError& e) {
        failure = e.what();
    }
    using device::WriteStage;
    // A stage already passed means its frame went out. The stage the write was at counts as sent
    // only when it failed rather than stopped, since a failed exchange may still have reached the
    // EEPROM. Stopped at Outputs: gravity sent, outputs not. Failed at Outputs: both sent.
    const bool sentGravity = stage > WriteStage::SpecificGravity || (stage == WriteStage::SpecificGravity && !stopped);
    const bool sentOutputs = stage > WriteStage::Outputs || (stage == WriteStage::Outputs && !stopped);
    // "written" means at least the gravity frame went out.
    report.json["written"] = sentGravity;

    std::optional<device::DeviceConfiguration> after;
    std::string readBackFailure;
    try {
        // The read-back is tried even after a stop or a failure, so the report can say what the
        // transmitter holds.
        after = ReadWhole(session, target, "the read-back", true, &report.record.failedStep);
        report.record.asLeft = after;
        report.json["verified_at"] = Now();
        report.json["holds"] = ConfigurationJson(*after, unit);
    } catch (const ToolError& e) {
        // Kept for later: it is raised only when no stop or write failure explains the outcome.
        readBackFailure = e.what();
    }
    const std::vector<FieldState> states = FieldStates(changes, after, file, unit, sentGravity, sentOutputs);
    bool allVerified = true;
    nlohmann::json fields = nlohmann::json::array();
    for (const FieldState& s : states) {
        allVerified = allVerified && s.status == "verified";
        fields.push_back({{"field", s.field}, {"status", s.status}});
    }
    report.json["fields"] = fields;
    // All fields verified is not enough: a stop or a write failure also makes verified false.
    report.json["verified"] = allVerified && !stopped && failure.empty();
    // Overwrites any failed step the read-back set, since the write's own failure matters more.
    if (!failure.empty()) report.record.failedStep = "the write: " + history::WriteStepName(stage);
    else if (stopped) report.record.failedStep = "the write: interrupted";
    if (allVerified && !stopped && failure.empty()) {
        report.record.result = history::Result::Verified;
        report.out << Who(target) << ": written and verified\n";
        return ExitSuccess;
    }
    for (const FieldState& s : states) report.out << "  " << s.field << ": " << s.status << "\n";
    // A stop is reported as an interruption even when every field verified.
    if (stopped)
        throw ToolError(ExitInterrupted, Who(target) + ": interrupted; " +
                                             (sentGravity ? "the write stopped half-way" : "nothing written") +
                                             ", the fields above say what the transmitter holds");
    if (!failure.empty()) {
        // One text per write stage, indexed by the stage the write failed at, from opening through
        // the closing command.
        static const char* const notWritten[] = {
            "specific gravity and outputs 1-4 not written", "specific gravity and outputs 1-4 not verified",
            "specific gravity written, outputs 1-4 not verified", "all written, the closing command failed"};
        throw ToolError(ExitNoAnswer, Who(target) + ": the write failed (" + failure + "): " +
                                          notWritten[static_cast<int>(stage)] + "; retry the write");
    }
    // The write went through but the read-back failed: its own message is the error.
    if (!after) throw ToolError(ExitNoAnswer, readBackFailure);
    std::string wrong;
    // Read back but still different from the file: each such field is listed with what was written
    // and what it reads.
    for (const FieldDifference& d : Compare(file, *after, unit))
        wrong += (wrong.empty() ? "" : ", ") + d.field + " (wrote " + d.expected + ", reads " + d.actual + ")";
    report.record.failedStep = "verification: " + wrong;
    throw ToolError(ExitDevice, Who(target) + ": not verified: " + wrong + "; retry the write");
}

int ZeroCommand(Session& session, const Target& target, const Options& options, Report& report, Question ask) {
    // The specific gravity matters only for length units. Otherwise the default is used and
    // nothing is read.
    float gravity = device::DefaultSpecificGravity;
    if (IsLengthUnit(options.unit))
        gravity = ReadWhole(session, target, "the read of the specific gravity").specificGravity;
    const DisplayUnit unit = MakeUnit(options.unit, gravity);
    device::Transmitter& link = session.transmitter();
    try {
        // failedStep is set before each step and cleared after it, so anything raised leaves the
        // record naming the step it came from.
        report.record.failedStep = history::ZeroMeasurementStep;
        const device::ZeroReadings readings = link.MeasureZero(target.index);
        report.record.zeroOffsetBefore = readings.offset;
        report.record.zeroError = (readings.r1 + readings.r2) / 2;
        report.record.liveValue = readings.r2;
        report.record.failedStep.clear();
        // The error in the display unit, as shown to the operator and checked against --max-error.
        const float error = device::ZeroError(readings, unit.factor);
        const std::string shown = platform::ToUtf8(config::FormatNumber(error, unit.decimals)) + " " + unit.text;
        report.out << Who(target) << ": Zero error is: " << shown << "\n";
        report.json = {{"unit", unit.text}, {"measured_at", Now()}, {"offset_pa", JsonNumber(readings.offset)},
                       {"r1_pa", JsonNumber(readings.r1)}, {"r2_pa", JsonNumber(readings.r2)},
                       {"zero_error", JsonNumber(error)}, {"written", false}, {"verified", false}};
        // Closes the conversation with nothing written, records the offset as unchanged and always
        // throws, so no call to it returns. Its failed step names the closing command while
        // DeclineZero runs.
        auto keep = [&](int code, const std::string& why) {
            report.record.failedStep = history::ZeroClosingStep;
            link.DeclineZero();
            report.record.failedStep = why;
            report.record.zeroOffsetAfter = readings.offset;
            throw ToolError(code, Who(target) + ": " + why + "; nothing written, the offset stays " +
                                      Show(readings.offset, unit));
        };
        // Written as !(x <= max), so a NaN error also counts as exceeding. An error of 12.5
        // against --max-error 10 is refused.
        if (options.maxError && !(std::fabs(static_cast<double>(error)) <= *options.maxError))
            keep(ExitDevice, "the zero error " + shown + " exceeds --max-error " +
                                 ExactText(static_cast<float>(*options.maxError)) + " " + unit.text +
                                 " (is the transmitter at zero pressure?)");
        // Checked both before and after the question, since the prompt can wait; a stop during it
        // is seen on return.
        if (StopAsked()) keep(ExitInterrupted, "interrupted");
        bool yes = options.yes;
        // No answer counts as No.
        if (!yes) yes = ask("Would you like to fix this error? [y/N] ").value_or(false);
        if (StopAsked()) keep(ExitInterrupted, "interrupted");
        // A No ends with success: the offset stays and the record says so.
        if (!yes) {
            report.record.failedStep = history::ZeroClosingStep;
            link.DeclineZero();
            report.record.failedStep.clear();
            report.record.zeroOffsetAfter = readings.offset;
            report.out << Who(target) << ": not corrected; the offset stays " << Show(readings.offset, unit) << "\n";
            return ExitSuccess;
        }
        // Set before beforeChange, so the kept start already carries the offset about to be
        // written.
        report.record.zeroOffsetToWrite = device::CorrectedOffset(readings);
        try {
            if (report.beforeChange) report.beforeChange(report.record);
        } catch (const ToolError&) {
            // Its record could not be kept: the conversation is closed with nothing written.
            try {
                link.DeclineZero();
            } catch (const device::DeviceError&) {
                // the refusal below says what matters
            }
            throw;
        }
        // From here on a failure names the write, then the read-back, as the steps advance.
        report.record.failedStep = history::ZeroWriteStep;
        const float offset = link.ApplyZero(readings);
        report.record.failedStep = "the read-back of the new offset";
        // Recorded as written before the read-back, so a read-back that fails still leaves the new
        // offset in the record.
        report.record.zeroOffsetAfter = offset;
        report.json["written"] = true;
        report.json["written_at"] = Now();
        report.json["new_offset_pa"] = JsonNumber(offset);
        // The offset is read back from the transmitter and counts as verified only when it equals
        // what was written.
        const float holds = link.ReadZeroOffset();
        report.json["verified"] = Same(holds, offset);
        report.record.failedStep.clear();
        if (!Same(holds, offset)) {
            report.record.failedStep = "verification: the offset reads back as " + ExactText(holds) + " Pa";
            throw ToolError(ExitDevice, Who(target) + ": the new offset " + ExactText(offset) +
                                            " Pa was written but reads back as " + ExactText(holds) + " Pa");
        }
        report.record.result = history::Result::Verified;
        report.out << Who(target) << ": old offset " << Show(readings.offset, unit) << " ("
                   << ExactText(readings.offset) << " Pa), new offset " << Show(offset, unit) << " ("
                   << ExactText(offset) << " Pa), verified\n";
        return ExitSuccess;
    } catch (const device::DeviceError& e) {
        // No answer from the transmitter: the exit code says to retry.
        throw ToolError(ExitNoAnswer, Who(target) + ": the zero correction failed (" + e.what() + "); retry it");
    } catch (const device::ZeroCorrectionError& e) {
        // The transmitter answered but the correction was refused: ExitDevice, with nothing
        // written.
        throw ToolError(ExitDevice, Who(target) + ": the zero correction failed (" + e.what() +
                                        "); nothing written; check the transmitter");
    } catch (const platform::ArithmeticError& e) {
        throw ToolError(ExitDevice, Who(target) + ": the zero correction failed (" + e.what() + "); nothing written");
    }
}

}  // namespace ctl
