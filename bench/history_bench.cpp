// The commissioning history: appending one record to the local file (each a transaction that
// reaches the disk), the query behind `kd4410ctl history --serial S` over 100,000 records, and
// `kd4410ctl --json history` streaming a history of 1,000,000 records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "history/HistoryStore.h"

namespace {

history::Record SampleRecord(uint16_t serial, int64_t time) {
    history::Record r;
    r.uid = std::to_string(serial) + "-" + std::to_string(time) + "-" + std::to_string(std::rand());
    r.timeUtcMs = time;
    r.user = "operator";
    r.host = "bench";
    r.program = "kd4410ctl";
    r.version = "23.0.0.0";
    r.serial = serial;
    r.operation = history::Operation::Write;
    r.result = history::Result::Verified;
    device::DeviceConfiguration c;
    c.nominalRange = 250000;
    c.specificGravity = 1000;
    for (size_t i = 0; i < device::OutputCount; ++i) c.outputs[i] = {float(i) * 1000, float(i) * 2000 + 500, 1};
    r.asFound = c;
    c.outputs[0].lower = 1234;
    r.asLeft = c;
    r.fileName = "a.cfg";
    r.fileSha256 = std::string(64, 'f');
    return r;
}

// In the build folder, on this machine's disk (not a tmpfs /tmp).
std::string Folder(const char* name) {
    const std::string folder = std::filesystem::current_path().string() + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void BM_AppendRecord(benchmark::State& state) {
    const std::string folder = Folder("history-bench-append");
    std::string error;
    auto store = history::HistoryStore::Open(folder + "/history.sqlite", error);
    if (!store) return state.SkipWithError(error.c_str());
    int64_t time = 1'700'000'000'000;
    for (auto _ : state) {
        history::Record r = SampleRecord(12345, ++time);
        if (!store->Append(r).empty()) return state.SkipWithError("append failed");
    }
    store.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_AppendRecord)->Unit(benchmark::kMillisecond)->MinTime(2);

// 100,000 records of 1000 transmitters, 100 each; the listing of one of them, opening included,
// as the tool does it.
void BM_HistoryOfOneSerial(benchmark::State& state) {
    const std::string folder = Folder("history-bench-query");
    const std::string path = folder + "/history.sqlite";
    {
        std::string error;
        auto store = history::HistoryStore::Open(path, error);
        if (!store) return state.SkipWithError(error.c_str());
        std::vector<history::Record> batch;
        for (int i = 0; i < 100'000; ++i) batch.push_back(SampleRecord(uint16_t(10000 + i % 1000), 1'600'000'000'000 + i));
        if (!store->AppendAll(batch).empty()) return state.SkipWithError("filling failed");
    }
    for (auto _ : state) {
        std::string error;
        auto store = history::HistoryStore::Open(path, error);
        std::vector<history::Record> records;
        store->Query({10500, std::nullopt, 0}, records);
        if (records.size() != 100) return state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(records.data());
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HistoryOfOneSerial)->Unit(benchmark::kMillisecond);

// A history of 1,000,000 records (reads, and writes as started and ended records), listed whole
// by the tool as a child process into a pipe that is read and thrown away. Aims: the first record
// within 100 ms of the start, the child's peak resident memory within 50 MB. Counters: the time
// to the first record and to the end (ms) and the child's peak memory (MB).
void BM_ListMillionRecords(benchmark::State& state) {
    constexpr int Total = 1'000'000, Batch = 50'000;
    const std::string folder = Folder("history-bench-list");
    const std::string path = folder + "/kd4410/history.sqlite";
    {
        std::string error;
        auto store = history::HistoryStore::Open(path, error, history::HistoryStore::Access::Write);
        if (!store) return state.SkipWithError(error.c_str());
        std::vector<history::Record> batch;
        std::string started;
        for (int i = 0; i < Total; ++i) {
            history::Record r = SampleRecord(uint16_t(10000 + i % 1000), 1'600'000'000'000 + i);
            switch (i % 3) {
                case 0:
                    r.operation = history::Operation::Read;
                    r.result = history::Result::Done;
                    r.asLeft.reset();
                    break;
                case 1:
                    r.phase = history::Phase::Started;
                    r.result = history::Result::Started;
                    r.toWrite = r.asLeft;
                    r.asLeft.reset();
                    started = r.uid;
                    break;
                default:
                    r.phase = history::Phase::Ended;
                    r.refersTo = started;
                    r.asFound.reset();
                    break;
            }
            batch.push_back(std::move(r));
            if (batch.size() == Batch) {
                if (!store->AppendAll(batch).empty()) return state.SkipWithError("filling failed");
                batch.clear();
            }
        }
    }
    double firstMs = 0, allMs = 0, peakMb = 0;
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) return state.SkipWithError("no pipe");
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_DATA_HOME", folder.c_str(), 1);
            dup2(out[1], 1);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 2);
            close(out[0]);
            execl(KD4410CTL, KD4410CTL, "--json", "history", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // The first record is the first '{' that arrives.
        char buffer[65536];
        bool first = false;
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
            if (!first && std::memchr(buffer, '{', size_t(n)) != nullptr) {
                first = true;
                firstMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
        }
        close(out[0]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        allMs += ms;
        state.SetIterationTime(ms / 1000);
        peakMb = std::max(peakMb, double(usage.ru_maxrss) / 1024);  // kilobytes on Linux
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !first)
            return state.SkipWithError("kd4410ctl --json history failed");
    }
    const double n = double(state.iterations());
    state.counters["first_record_ms"] = firstMs / n;
    state.counters["first_record_aim_ms"] = 100;
    state.counters["all_ms"] = allMs / n;
    state.counters["peak_rss_mb"] = peakMb;
    state.counters["peak_rss_aim_mb"] = 50;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ListMillionRecords)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
