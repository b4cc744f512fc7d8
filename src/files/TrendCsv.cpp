/*
 * Formats trend samples as CSV lines and appends them to a file through TrendCsvRecorder, one
 * write per line. TrendCsvLine builds each line from IsoLocalTime, UtcOffset, the raw value, the
 * scaled value and the four outputs' states, and TrendCsv puts the header before a span of such
 * lines. The recorder's Start opens the file and makes it end on a whole line before any Append.
 * Every write goes through Write, which cuts a failed append back and closes the file.
 */
#include "files/TrendCsv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <charconv>
#include <cmath>
#include <ctime>

#include "config/Units.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"

namespace files {

namespace {

// Seconds since the epoch, rounded down also before 1970.
std::time_t FloorSeconds(int64_t timeMs) {
    // Plain division would round -1500 ms to -1 s; this gives -((1500 + 999) / 1000) = -2 s.
    return static_cast<std::time_t>(timeMs >= 0 ? timeMs / 1000 : -((-timeMs + 999) / 1000));
}

}  // namespace

std::string IsoLocalTime(int64_t timeMs) {
    const std::time_t seconds = FloorSeconds(timeMs);
    platform::LocalTime local;
    platform::ToLocalTime(seconds, local);
    char text[48];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local.fields);
    // Always 0..999 because the seconds were rounded down: -1500 - (-2000) = 500.
    const int milliseconds = static_cast<int>(timeMs - static_cast<int64_t>(seconds) * 1000);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03d", milliseconds);
    return std::string(text, length) + fraction;
}

std::string UtcOffset(int64_t timeMs) {
    const std::time_t seconds = FloorSeconds(timeMs);
    platform::LocalTime local;
    platform::ToLocalTime(seconds, local);
    // Minutes east of UTC; real zones lie within a day.
    const int offset = static_cast<int>(std::clamp<long>(local.utcOffsetSeconds / 60, -24 * 60, 24 * 60));
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                  std::abs(offset) % 60);
    return zone;
}

std::string TrendCsvLine(const trend::TrendSample& sample, const DisplayScale& scale) {
    std::string line = IsoLocalTime(sample.timeMs);
    line += ',';
    line += UtcOffset(sample.timeMs);
    line += ',';
    // The shortest text that reads back as the same float, whatever the locale.
    char number[32];
    // to_chars with no format gives the shortest text that reads back as the same float; 32 bytes
    // hold any float.
    const auto written = std::to_chars(number, number + sizeof number, sample.valuePa);
    line.append(number, written.ptr);
    line += ',';
    // Multiplied in double, so the factor adds no float rounding before FormatNumber.
    line += platform::ToUtf8(
        config::FormatNumber(static_cast<double>(sample.valuePa) * static_cast<double>(scale.factor), scale.decimals));
    line += ',';
    line += platform::ToUtf8(scale.unit);
    // Four columns, '1' for each output that is lit.
    for (size_t output = 0; output < 4; ++output) {
        line += ',';
        line += sample.Lit(output) ? '1' : '0';
    }
    line += '\n';
    return line;
}

std::string TrendCsv(const trend::TrendHistory& history, size_t first, size_t last, const DisplayScale& scale) {
    std::string csv(TrendCsvHeader);
    history.ForEach(first, last, [&](const trend::TrendSample& sample) { csv += TrendCsvLine(sample, scale); });
    return csv;
}

TrendCsvRecorder::~TrendCsvRecorder() { Stop(); }

RecordStart TrendCsvRecorder::Start(const std::string& path, bool appendToForeign) {
    // Closes a previous recording first; path_ is kept even when the open fails.
    Stop();
    path_ = path;
    switch (file_.Open(path, platform::RawFile::Mode::AppendCreate)) {
    case platform::RawFile::Opened::Ok: break;
    case platform::RawFile::Opened::NotAFile: return RecordStart::NotAFile;
    case platform::RawFile::Opened::CannotOpen: return RecordStart::CannotOpen;
    }
    const int64_t size = file_.Size();
    if (size < 0) {
        Stop();
        return RecordStart::CannotOpen;
    }
    // A new or empty file gets the header; if that write fails, Write has already closed the file.
    if (size == 0) return Write(TrendCsvHeader) ? RecordStart::Started : RecordStart::CannotOpen;

    std::string first(TrendCsvHeader.size(), '\0');
    const int64_t got = file_.ReadAt(0, first.data(), first.size());
    // Compares the header's length including its line end, so a file shorter than the header
    // counts as foreign.
    const bool ours = got == static_cast<int64_t>(first.size()) && first == TrendCsvHeader;
    if (!ours && !appendToForeign) {
        Stop();
        return RecordStart::ForeignFile;
    }
    // Our own broken last line is cut off; someone else's file only gets the missing line end.
    if (ours ? !EndOnWholeLine() : !EndsOnLineEnd(size) && !Write("\n")) {
        Stop();
        return RecordStart::CannotOpen;
    }
    return RecordStart::Started;
}

bool TrendCsvRecorder::EndsOnLineEnd(int64_t size) const {
    char last = '\n';
    // An empty file counts as ending on a line end; a failed read counts as not.
    return size == 0 || (file_.ReadAt(size - 1, &last, 1) == 1 && last == '\n');
}

bool TrendCsvRecorder::EndOnWholeLine() {
    const int64_t size = file_.Size();
    if (size < 0) return false;
    if (EndsOnLineEnd(size)) return true;
    // Back from the end to the last line end, a block at a time.
    char block[4096];
    // Reads 4096-byte blocks backward: a 10000-byte file is read at 5904..10000, then 1808..5904,
    // then 0..1808.
    for (int64_t end = size; end > 0;) {
        const int64_t begin = std::max<int64_t>(0, end - static_cast<int64_t>(sizeof block));
        const int64_t got = file_.ReadAt(begin, block, static_cast<size_t>(end - begin));
        if (got != end - begin) return false;
        for (int64_t i = got - 1; i >= 0; --i)
            if (block[i] == '\n') return file_.Truncate(begin + i + 1);
        end = begin;
    }
    // No newline anywhere: the file is emptied and starts again with the header.
    return file_.Truncate(0) && Write(TrendCsvHeader);
}

bool TrendCsvRecorder::Append(const trend::TrendSample& sample, const DisplayScale& scale) {
    // Without an open recording nothing is written and the result is false.
    return file_.isOpen() && Write(TrendCsvLine(sample, scale));
}

bool TrendCsvRecorder::Write(std::string_view bytes) {
    // Taken before the append, so the cut-back point is the old end.
    const int64_t before = file_.Size();  // appended at the end: a failed write is cut back to here
    if (before < 0 || !file_.Append(bytes)) {
        if (before >= 0 && !file_.Truncate(before)) {
            // Nothing more can be done: the next recording cuts the broken line off.
        }
        // After any failed write, recording() reports false until the next Start.
        Stop();
        return false;
    }
    return true;
}

void TrendCsvRecorder::Stop() { file_.Close(); }

}  // namespace files
