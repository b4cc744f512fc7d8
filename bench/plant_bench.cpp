// Reading the plant database's history: N records streamed through PlantDatabase::Scan (the
// server-side cursor) and written as JSON to /dev/null, as `kd4410ctl history --database URL
// --json` does. Reports the time to the first record, the whole stream's time and rate, and the
// process's peak resident memory before and after the stream, which must not grow with N.
//   plant_bench [RECORDS]    a server of its own (as the tests start one), filled with RECORDS
//                            records (default 200000)
//   plant_bench --url URL    the records already at URL (nothing is written there)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/PlantDatabase.h"
#include "history/RecordJson.h"
#include "support/PostgresServer.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

history::Record Template() {
    history::Record r;
    r.uid = "template";
    r.timeUtcMs = 1'700'000'000'000;
    r.utcOffsetMinutes = 60;
    r.user = "operator";
    r.host = "bench-1";
    r.program = "kd4410ctl";
    r.version = "23.0.0.0";
    r.serial = 12345;
    r.operation = history::Operation::Write;
    r.result = history::Result::Verified;
    r.phase = history::Phase::Ended;
    r.refersTo = "started";
    device::DeviceConfiguration c;
    c.nominalRange = 250000;
    c.specificGravity = 1000;
    for (size_t i = 0; i < device::OutputCount; ++i) c.outputs[i] = {float(i) * 1000.5f, float(i) * 2000 + 0.1f, 1};
    r.asFound = c;
    r.toWrite = c;
    r.asLeft = c;
    r.fileName = "a.cfg";
    r.fileSha256 = std::string(64, 'f');
    r.previousHash = std::string(64, 'e');
    r.hash = std::string(64, 'd');
    return r;
}

// records copies of one sent record, each its own uid, serial and second; "" or why not.
std::string Fill(const std::string& url, long records) {
    history::PlantDatabase plant(url);
    if (const std::string e = plant.Send({Template()}).error; !e.empty()) return e;
    const std::string copy =
        "INSERT INTO kd4410_records SELECT 'r' || g, time_utc + g * interval '1 second', utc_offset_min, user_name,"
        " host, program, version, g % 1000, usb_index, tag, note, operation, result, failed_step, as_found,"
        " as_found_time, as_left, zero_offset_before, zero_offset_after, zero_error, live_value, file_name,"
        " file_sha256, received, phase, refers_to, old_tag, old_note, to_write, zero_offset_to_write,"
        " previous_hash, hash FROM kd4410_records, generate_series(1, " + std::to_string(records - 1) + ") AS g "
        "WHERE uid = 'template'";
    history::PlantConnection admin(url, {.statement = std::chrono::minutes(10)});
    std::string error;
    admin.Run(copy.c_str(), error);
    if (error.empty()) admin.Run("ANALYZE kd4410_records", error);
    return error;
}

int Stream(const std::string& url) {
    std::FILE* out = std::fopen("/dev/null", "w");
    if (out == nullptr) return 2;
    history::PlantDatabase plant(url);
    const long before = PeakKilobytes();
    const Clock::time_point start = Clock::now();
    Clock::time_point first{};
    long count = 0;
    const std::string error = plant.Scan({}, [&](history::Record& r) {
        if (count++ == 0) first = Clock::now();
        const std::string line = history::RecordToJson(r).dump();
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
        return true;
    });
    const Clock::time_point end = Clock::now();
    std::fclose(out);
    if (!error.empty()) {
        std::fprintf(stderr, "plant_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("records streamed:        %ld\n", count);
    std::printf("time to the first:       %.1f ms\n", count > 0 ? Seconds(first - start) * 1000 : 0.0);
    std::printf("whole stream:            %.2f s (%.0f records/s)\n", Seconds(end - start),
                count / Seconds(end - start));
    std::printf("peak RSS before/after:   %ld / %ld KiB\n", before, PeakKilobytes());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--url") {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s [RECORDS] | --url URL\n", argv[0]);
            return 2;
        }
        return Stream(argv[2]);
    }
    const long records = first.empty() ? 200000 : std::atol(first.c_str());
    if (records < 1) {
        std::fprintf(stderr, "usage: %s [RECORDS] | --url URL\n", argv[0]);
        return 2;
    }
    testsupport::PostgresServer server;
    if (!server.unavailable().empty()) {
        std::printf("plant_bench: skipped: %s\n", server.unavailable().c_str());
        return 0;
    }
    const std::string admin = server.Url("postgres");
    history::PlantConnection connection(admin, {});
    std::string error;
    connection.Run("CREATE DATABASE plant_bench", error);
    const std::string url = server.Url("plant_bench");
    std::vector<std::string> made;
    if (error.empty()) error = history::MakePlantSchema(url, made);
    const Clock::time_point filling = Clock::now();
    if (error.empty()) error = Fill(url, records);
    if (!error.empty()) {
        std::fprintf(stderr, "plant_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("filled with %ld records in %.1f s\n", records, Seconds(Clock::now() - filling));
    return Stream(url);
}
