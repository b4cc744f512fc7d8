// The plant database on PostgreSQL through libpq: every bench inserts its records into one
// table, each record once (by its uid), and never changes or removes one. The schema and the
// roles are made by an administrator (MakePlantSchema, behind kd4410ctl plant init); a bench
// only checks that they are there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "history/PlantConnection.h"
#include "history/PlantSink.h"

namespace history {

// The schema version this program writes into and makes.
constexpr int PlantSchemaVersion = 2;

class PlantDatabase final : public PlantSink {
public:
    // Connects at its first call (and again after a lost connection), so that Interrupt ends
    // the connecting too.
    explicit PlantDatabase(std::string url, PlantTimeouts timeouts = {});

    SendOutcome Send(const std::vector<Record>& records) override;
    std::string Scan(const Filter& filter, const std::function<bool(Record&)>& each) override;
    std::string Fetch(const std::vector<std::string>& uids, std::vector<Record>& records) override;
    void Interrupt() override { connection_.Interrupt(); }

    // Connects now unless connected, and checks the schema: "" or why not.
    std::string Connect();
    // Whether a call waits for the server at this moment.
    bool Waiting() const { return connection_.waiting(); }
    // The server process of the connection; 0 when not connected.
    int BackendPid() const;
    const std::string& url() const { return connection_.url(); }

private:
    // Connects unless connected and runs sql; a connection made before this call that turns out
    // broken (the server restarted since) is made again once.
    ResultPtr Start(const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                    std::string& error);
    std::string ReadRows(const ResultPtr& result, const std::function<bool(Record&)>& each, size_t* rows = nullptr);

    PlantConnection connection_;
};

// A client for url; nothing and why in error when url is not a connection address.
std::unique_ptr<PlantSink> MakePlantDatabase(const std::string& url, std::string& error);

// Whether the connected database holds the schema this program writes into: "" or what the
// administrator has to do.
std::string CheckPlantSchema(PlantConnection& connection);
// Creates the schema and the roles, or brings an older schema up to date keeping every record;
// what it did, a line each, into made. "" or why not.
std::string MakePlantSchema(const std::string& adminUrl, std::vector<std::string>& made, PlantTimeouts timeouts = {});

}  // namespace history
