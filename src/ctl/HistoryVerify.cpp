// history --verify: walks the local history in the order it was written, checking every
// record's hash and its link to the one before; with a plant database, also that the plant
// holds each record with the same content.
#include <iostream>
#include <map>

#include "ctl/HistoryCommands.h"
#include "ctl/ToolError.h"
#include "history/Chain.h"
#include "history/PlantSink.h"

namespace ctl {
namespace {

constexpr size_t PlantBatch = 500;

// The first of records that the plant lacks or holds otherwise; nothing when it holds them all.
std::optional<std::string> CompareWithPlant(history::PlantSink& plant, const std::vector<history::Record>& records) {
    std::vector<std::string> uids;
    for (const history::Record& r : records) uids.push_back(r.uid);
    std::vector<history::Record> held;
    if (std::string e = plant.Fetch(uids, held); !e.empty()) throw ToolError(ExitNoAccess, e);
    std::map<std::string, const history::Record*> byUid;
    for (const history::Record& r : held) byUid[r.uid] = &r;
    for (const history::Record& r : records) {
        const std::string name = "record " + std::to_string(r.id) + " (" + r.uid + ")";
        const auto found = byUid.find(r.uid);
        if (found == byUid.end()) return name + " is not in the plant database (send it with kd4410ctl history --sync)";
        if (found->second->hash != r.hash || history::ContentHash(*found->second) != r.hash)
            return name + " differs in the plant database";
    }
    return std::nullopt;
}

}  // namespace

int VerifyHistory(const std::string& database) {
    const std::unique_ptr<history::HistoryStore> store = OpenLocalHistory();
    std::unique_ptr<history::PlantSink> plant;
    if (!database.empty()) {
        std::string error;
        plant = history::OpenPlantDatabase(database, error);
        if (!plant) throw ToolError(ExitNoAccess, error);
    }
    history::ChainCheck chain;
    std::optional<std::string> broken;
    std::vector<history::Record> batch;
    const auto compare = [&] {
        if (plant && !batch.empty() && !broken) broken = CompareWithPlant(*plant, batch);
        batch.clear();
    };
    const std::string error = store->ScanInOrder(0, [&](history::Record& r) {
        broken = chain.Next(r);
        if (broken) return false;
        if (plant) batch.push_back(std::move(r));
        if (batch.size() == PlantBatch) compare();
        return !broken;
    });
    if (!error.empty()) throw ToolError(ExitNoAccess, store->path() + ": " + error);
    compare();
    if (broken) {
        std::cerr << "kd4410ctl: " << store->path() << ": " << *broken << std::endl;
        return ExitDevice;
    }
    std::cout << store->path() << ": " << chain.checked() << " records, each unchanged and in its place"
              << (plant ? ", and the plant database holds every one unchanged" : "") << "\n";
    return ExitSuccess;
}

}  // namespace ctl
