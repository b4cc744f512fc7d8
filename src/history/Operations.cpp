/*
 * Folds stored records, given newest first, into operations: an ended record waits in ends_ under
 * the uid of the start it names, and an annotation waits in annotations_ under the uid it edits,
 * until the record with that uid arrives and Emit passes it on with both joined in. Push takes the
 * records in that order, and Finish is then called once to give out ends whose start never came.
 * Once emit returns false, every later call gives out nothing.
 */
#include "history/Operations.h"

#include <algorithm>

namespace history {

bool OperationFolder::Push(Record record) {
    if (stopped_) return false;
    switch (record.phase) {
        case Phase::Ended: {
            const std::string started = record.refersTo;
            // A second end naming the same start replaces the first.
            ends_.insert_or_assign(started, std::move(record));
            return true;
        }
        case Phase::Annotation:
            annotations_[record.refersTo].push_back({record.uid, record.user, record.host, record.timeUtcMs,
                                                     record.utcOffsetMinutes, record.oldTag, record.oldNote,
                                                     record.tag, record.note});
            return true;
        case Phase::Started:
            // In newest-first order an end comes before its start, so a start that has an end
            // finds it waiting here; e.g. a start noted "zeroed" whose end notes "drift" reads
            // "zeroed; drift".
            if (auto end = ends_.find(record.uid); end != ends_.end()) {
                const Record& e = end->second;
                record.result = e.result;
                record.failedStep = e.failedStep;
                record.asLeft = e.asLeft;
                record.zeroOffsetAfter = e.zeroOffsetAfter;
                if (!e.note.empty()) record.note += (record.note.empty() ? "" : "; ") + e.note;
                record.lastUid = e.uid;
                record.lastHash = e.hash;
                ends_.erase(end);
            } else {
                record.result = Result::Unknown;
            }
            return Emit(record);
        case Phase::Whole: return Emit(record);
    }
    return true;
}

bool OperationFolder::Emit(Record& record) {
    if (record.lastUid.empty()) {
        record.lastUid = record.uid;
        record.lastHash = record.hash;
    }
    if (auto edits = annotations_.find(record.uid); edits != annotations_.end()) {
        record.annotations = std::move(edits->second);
        annotations_.erase(edits);
        // Edits arrive newest first, so the front holds the current tag and note.
        record.tag = record.annotations.front().tag;
        record.note = record.annotations.front().note;
    }
    if (!emit_(record)) stopped_ = true;
    return !stopped_;
}

void OperationFolder::Finish() {
    // Ends whose start lies before the records read (a --since between the two).
    std::vector<Record> orphans;
    for (auto& [uid, end] : ends_) orphans.push_back(std::move(end));
    ends_.clear();
    std::sort(orphans.begin(), orphans.end(), [](const Record& a, const Record& b) {
        return a.timeUtcMs != b.timeUtcMs ? a.timeUtcMs > b.timeUtcMs : a.id > b.id;
    });
    for (Record& r : orphans)
        if (stopped_ || !Emit(r)) return;
}

std::vector<Record> FoldOperations(std::vector<Record> newestFirst) {
    std::vector<Record> operations;
    OperationFolder folder([&operations](Record& r) {
        operations.push_back(std::move(r));
        return true;
    });
    for (Record& r : newestFirst) folder.Push(std::move(r));
    folder.Finish();
    return operations;
}

}  // namespace history
