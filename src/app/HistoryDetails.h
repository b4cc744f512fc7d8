// What the History window shows of one operation, as texts in the language in force: the cells
// of its line in the list, its facts, its fields as found and as left (or, when nothing is known
// to have been left, as it was to be written) and the edits of its tag and note.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "history/Record.h"
#include "history/Report.h"

namespace historyview {

QString OperationText(history::Operation operation);
// The outcome; with details, also the step where a failed or interrupted operation stopped.
QString ResultText(const history::Record& record, bool withStep = false);
// "2026-03-04 10:11:12 UTC+01:00": the local time of the record and its offset.
QString TimeWithOffset(int64_t utcMs, int32_t offsetMinutes);
QString UserAtHost(const std::string& user, const std::string& host);
// A pressure in the display unit beside Pa: "45.000 kPa (45000 Pa)".
QString PressureText(float pa, const history::ReportUnit& unit);

struct DetailRow {
    QString field, found, left;
    bool changed = false;
};

struct Details {
    std::vector<DetailRow> rows;  // each with exactly the three columns' texts
    // The third column holds what was to be written (an operation with no known end), not an as left.
    bool leftIsToWrite = false;
};

Details DetailsOf(const history::Record& record, const history::ReportUnit& unit);

// One line per edit, newest first: when, who, and the tag and note before and after.
QStringList AnnotationLines(const history::Record& record);

}  // namespace historyview
