/*
 * Watches several transmitters at once, each on its own thread with its own `Session`, all sharing
 * the stop flag. Each unit's lines pass through `SharedLines`. It buffers text and, on flush,
 * writes only whole lines with the unit's prefix to the shared stream under a mutex, so lines from
 * different threads never interleave. The CSV is either one shared file with a serial column,
 * headed before the threads start, or a file per unit named from the `{serial}` pattern. After all
 * threads join, results print in index order and the highest exit code is returned.
 */
#include "ctl/WatchFleet.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <thread>

#include "ctl/Interrupt.h"
#include "ctl/ToolError.h"
#include "ctl/Watch.h"
#include "files/TrendCsv.h"

namespace ctl {
namespace {

// Collects what one unit writes and hands each flushed piece, line by line with the unit's
// prefix, to a stream the units share; a failure of that stream fails this one too.
class SharedLines final : public std::streambuf {
public:
    SharedLines(std::ostream& target, std::mutex& mutex, std::string prefix)
        : target_(target), mutex_(mutex), prefix_(std::move(prefix)) {}

protected:
    // No put area is set, so every character written reaches `overflow` or `xsputn` and is only
    // collected.
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) pending_.push_back(static_cast<char>(c));
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<size_t>(n));
        return n;
    }
    // Forwards only complete lines; a trailing partial line waits for a later flush. For example,
    // pending "a\nb" writes prefix + "a\n" and keeps "b".
    int sync() override {
        std::lock_guard lock(mutex_);
        size_t start = 0;
        for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n', start)) {
            target_ << prefix_ << std::string_view(pending_).substr(start, end + 1 - start);
            start = end + 1;
        }
        pending_.erase(0, start);
        target_.flush();
        // Returning -1 makes the unit's stream fail on flush, so `Watch` sees a failed shared
        // stream and stops.
        return target_ ? 0 : -1;
    }

private:
    std::ostream& target_;
    std::mutex& mutex_;
    std::string prefix_;
    std::string pending_;
};

// One result slot per thread; each thread writes only its own element.
struct UnitWatch {
    WatchSummary summary;
    DisplayUnit unit;
    std::string serial;
    std::string error;  // "" when the watch ran
    int code = ExitSuccess;
};

// Replaces every occurrence, e.g. "log-{serial}.csv" with serial 1234 becomes "log-1234.csv".
std::string CsvNameFor(const std::string& pattern, uint16_t serial) {
    std::string name = pattern;
    for (size_t at = name.find("{serial}"); at != std::string::npos; at = name.find("{serial}", at))
        name.replace(at, 8, std::to_string(serial));
    return name;
}

}  // namespace

int WatchAll(const std::string& libraryPath, const std::vector<uint32_t>& indexes, const Options& options,
             std::ostream& out) {
    const bool filePerUnit = options.csv.find("{serial}") != std::string::npos;
    std::ofstream sharedCsv;
    if (!options.csv.empty() && !filePerUnit) {
        // The shared file gets its header only when empty. The header's extra first column matches
        // the "serial," prefix each row gets.
        if (OpenCsvFile(sharedCsv, options.csv, options.append))
            sharedCsv << "serial," << files::TrendCsvHeader << std::flush;
    }
    std::mutex outMutex, csvMutex;
    // Sized before any thread starts, so the references threads take into it stay valid.
    std::vector<UnitWatch> results(indexes.size());
    {
        std::vector<std::jthread> threads;
        for (size_t i = 0; i < indexes.size(); ++i)
            threads.emplace_back([&, i] {
                UnitWatch& r = results[i];
                try {
                    Session session(libraryPath);
                    session.Load();
                    const Target target = session.Connect(indexes[i]);
                    // Recorded as soon as the connection gives it. A failure before this point
                    // leaves it empty, and the unit is then reported by index.
                    const std::string serial = r.serial = std::to_string(target.serial);
                    const device::DeviceConfiguration c = ReadWhole(session, target, "the read at the start");
                    r.unit = MakeUnit(options.unit, c.specificGravity);
                    // Each buffer is declared before the stream that uses it, so the stream is
                    // destroyed first.
                    SharedLines outLines(out, outMutex, serial + " ");
                    std::ostream unitOut(&outLines);
                    std::ofstream ownCsv;
                    std::unique_ptr<SharedLines> csvLines;
                    std::unique_ptr<std::ostream> unitCsv;
                    bool header = false;
                    if (filePerUnit) {
                        const std::string name = CsvNameFor(options.csv, target.serial);
                        header = OpenCsvFile(ownCsv, name, options.append);
                    } else if (sharedCsv.is_open()) {
                        csvLines = std::make_unique<SharedLines>(sharedCsv, csvMutex, serial + ",");
                        unitCsv = std::make_unique<std::ostream>(csvLines.get());
                    }
                    // Null when no CSV was asked for.
                    std::ostream* csv = filePerUnit ? static_cast<std::ostream*>(&ownCsv) : unitCsv.get();
                    const WatchSettings settings{target.index, options.interval, options.count, r.unit,
                                                 options.duration, header};
                    r.summary = Watch(session.transmitter(), c, settings, RealClock(StopFlag()), StopFlag(), unitOut, csv);
                    // Closing the unit's own file here makes a failed final write count as a CSV
                    // error.
                    if (r.summary.csvFailed || (ownCsv.is_open() && (ownCsv.close(), ownCsv.fail())))
                        throw ToolError(ExitUsage, "transmitter " + serial + ": cannot write its CSV (" +
                                                       std::strerror(errno) + ")");
                    if (r.summary.outFailed) throw ToolError(ExitUsage, "cannot write to standard output");
                    // Every poll failed: the unit gets its own exit code even though no error was
                    // raised.
                    if (r.summary.samples == 0 && r.summary.failedPolls > 0) r.code = ExitNoAnswer;
                } catch (const ToolError& e) {
                    r.code = e.exitCode();
                    r.error = e.what();
                }
            });
    }
    // The highest code among all units wins.
    int exit = ExitSuccess;
    for (size_t i = 0; i < results.size(); ++i) {
        const UnitWatch& r = results[i];
        exit = std::max(exit, r.code);
        if (!r.error.empty()) {
            std::cerr << "kd4410ctl: " << r.error << "\n";
            out << (r.serial.empty() ? "index " + std::to_string(indexes[i]) : r.serial) << ": failed\n";
        } else {
            out << r.serial << ": " << SummaryLine(r.summary, r.unit) << "\n";
        }
    }
    // Checked after the summaries, so a failed close still leaves them printed.
    if (sharedCsv.is_open() && (sharedCsv.close(), sharedCsv.fail()))
        throw ToolError(ExitUsage, "cannot write " + options.csv + " (" + std::strerror(errno) + ")");
    return exit;
}

}  // namespace ctl
