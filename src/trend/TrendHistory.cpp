/*
 * Keeps the samples in chunks of up to 4096 samples, each with a 64-bit base time and 32-bit
 * offsets; chunkFirst_ maps a sample index to its chunk. Append enforces time order, which the
 * binary searches in ChunkIndexOf and FirstAtOrAfter rely on. Append and Stop share the stopped_
 * and lostLink_ state that marks resumed samples and adds LinkRegained events. RangeOfSpan,
 * Statistics and ReduceToColumns read the samples through FirstAtOrAfter and ForEach.
 */
#include "trend/TrendHistory.h"

#include <cmath>
#include <limits>

namespace trend {

int64_t SpanMs(TrendSpan span) {
    switch (span) {
        case TrendSpan::Minute: return 60'000;
        case TrendSpan::TenMinutes: return 600'000;
        case TrendSpan::Hour: return 3'600'000;
        case TrendSpan::Day: return 86'400'000;
        case TrendSpan::All: break;
    }
    return 0;
}

TrendHistory::TrendHistory() = default;
TrendHistory::~TrendHistory() = default;

void TrendHistory::Append(const TrendSample& sample) {
    int64_t time = sample.timeMs;
    if (count_ != 0) time = std::max(time, Newest().timeMs);
    Chunk* chunk = chunks_.empty() ? nullptr : chunks_.back().get();
    // A chunk's offsets are 32 bits: a sample beyond them (polls resumed after weeks) starts a new one.
    if (chunk == nullptr || chunk->size() == Chunk::Capacity ||
        time - chunk->baseMs > std::numeric_limits<uint32_t>::max()) {
        // The new chunk's base is the sample's own time, so its offsets start at 0. The vectors
        // reserve the full capacity up front, so pushes into the chunk never reallocate.
        auto fresh = std::make_unique<Chunk>();
        fresh->baseMs = time;
        fresh->offsetMs.reserve(Chunk::Capacity);
        fresh->value.reserve(Chunk::Capacity);
        fresh->lamps.reserve(Chunk::Capacity);
        chunk = fresh.get();
        chunks_.push_back(std::move(fresh));
        // Records the index of the chunk's first sample, in the same order as chunks_, for
        // ChunkIndexOf.
        chunkFirst_.push_back(count_);
    }
    chunk->offsetMs.push_back(static_cast<uint32_t>(time - chunk->baseMs));
    chunk->value.push_back(sample.valuePa);
    // The very first sample has nothing to break from, so a stop before it does not mark it
    // resumed.
    const bool resumed = sample.resumed || (stopped_ && count_ != 0);
    // Bit 7 of the stored byte holds resumed, so only the low 7 lamp bits are kept.
    chunk->lamps.push_back(static_cast<uint8_t>((sample.lamps & 0x7Fu) | (resumed ? 0x80u : 0u)));
    ++count_;
    // LinkRegained is added only after a stop caused by LinkLost, and takes the time of the sample
    // that ends it.
    if (stopped_ && lostLink_) events_.push_back({time, TrendEventKind::LinkRegained});
    stopped_ = lostLink_ = false;
}

void TrendHistory::Stop(const TrendEvent& why) {
    if (stopped_) {
        // Unticked after the link was lost: the lost link is what the operator needs to see.
        return;
    }
    stopped_ = true;
    lostLink_ = why.kind == TrendEventKind::LinkLost;
    events_.push_back(why);
}

int64_t TrendHistory::LatestMs() const {
    int64_t latest = empty() ? 0 : Newest().timeMs;
    if (!events_.empty()) latest = std::max(latest, events_.back().timeMs);
    return latest;
}

size_t TrendHistory::ChunkIndexOf(size_t index) const {
    // With chunkFirst_ of {0, 4096}, index 4096 makes upper_bound return the end, at position 2,
    // and subtracting 1 gives chunk 1. The index must be below size().
    const auto after = std::upper_bound(chunkFirst_.begin(), chunkFirst_.end(), index);
    return static_cast<size_t>(after - chunkFirst_.begin()) - 1;
}

TrendSample TrendHistory::operator[](size_t index) const {
    const size_t c = ChunkIndexOf(index);
    return chunks_[c]->At(index - chunkFirst_[c]);
}

size_t TrendHistory::FirstAtOrAfter(int64_t timeMs) const {
    size_t low = 0, high = count_;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        // A binary search over the samples, which is valid because Append keeps them in time
        // order.
        if ((*this)[middle].timeMs < timeMs) low = middle + 1;
        else high = middle;
    }
    return low;
}

size_t TrendHistory::MemoryBytes() const {
    // Counts capacities, not sizes, so a chunk costs its full reserved 4096 slots from its first
    // sample on.
    size_t bytes = chunks_.capacity() * sizeof(chunks_[0]) + chunkFirst_.capacity() * sizeof(size_t);
    for (const auto& chunk : chunks_)
        bytes += sizeof(Chunk) + chunk->offsetMs.capacity() * sizeof(uint32_t) +
                 chunk->value.capacity() * sizeof(float) + chunk->lamps.capacity();
    return bytes;
}

SpanRange RangeOfSpan(const TrendHistory& history, TrendSpan span, const int64_t* rightEdgeMs) {
    SpanRange range;
    if (history.empty()) return range;
    range.endMs = rightEdgeMs ? *rightEdgeMs : history.Newest().timeMs;
    // For example, with newest at 100000 and the Minute span, start is 40000. first is the first
    // sample at or after 40000, and last is the first sample after 100000.
    range.startMs = span == TrendSpan::All ? history[0].timeMs : range.endMs - SpanMs(span);
    range.first = history.FirstAtOrAfter(range.startMs);
    range.last = history.FirstAtOrAfter(range.endMs + 1);
    // For All, a right edge set earlier than the first sample would put start after end; this
    // takes the smaller of the two.
    if (span == TrendSpan::All) range.startMs = std::min(range.startMs, range.endMs);
    return range;
}

SpanStatistics Statistics(const TrendHistory& history, size_t first, size_t last) {
    SpanStatistics s;
    double sum = 0;
    size_t numbers = 0;
    // The infinities make the first number replace both min and max; when no reading is a number,
    // both are reset to 0 below.
    s.min = std::numeric_limits<double>::infinity();
    s.max = -std::numeric_limits<double>::infinity();
    history.ForEach(first, last, [&](const TrendSample& sample) {
        ++s.count;
        if (std::isnan(sample.valuePa)) return;
        const double v = sample.valuePa;
        ++numbers;
        sum += v;
        s.min = std::min(s.min, v);
        s.max = std::max(s.max, v);
    });
    if (numbers == 0) {
        s.min = s.max = 0;
        return s;
    }
    s.mean = sum / static_cast<double>(numbers);
    return s;
}

std::vector<TrendColumn> ReduceToColumns(const TrendHistory& history, const SpanRange& range, size_t columns) {
    std::vector<TrendColumn> out(columns);
    if (columns == 0) return out;
    // A width of at least 1 ms avoids dividing by zero for a range of zero length.
    const double width = static_cast<double>(std::max<int64_t>(range.endMs - range.startMs, 1));
    history.ForEach(range.first, range.last, [&](const TrendSample& sample) {
        const double position = static_cast<double>(sample.timeMs - range.startMs) / width * static_cast<double>(columns);
        const size_t column = std::min(static_cast<size_t>(std::max(position, 0.0)), columns - 1);
        out[column].Add(sample);
    });
    return out;
}

void TrendColumn::Add(const TrendSample& sample) {
    ++samples;
    lampsAny |= sample.lamps;
    lampsLast = sample.lamps;
    if (std::isnan(sample.valuePa)) return;
    // count is still 0 at the first reading that is a number, so that reading sets min and max
    // however they were left.
    if (count == 0 || sample.valuePa < min) min = sample.valuePa;
    if (count == 0 || sample.valuePa > max) max = sample.valuePa;
    ++count;
}

}  // namespace trend
