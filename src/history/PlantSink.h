// The plant database as the recorder sees it: somewhere records are sent after the local file
// has taken them. The PostgreSQL client lives in a module of its own (kd4410-plant.so), loaded
// only when a plant database is named, so that a program without one never loads libpq.
//
// The plant's history is append-only: records are inserted and never updated or deleted. A
// bench connects with a time-out, TCP keepalives and a statement time-out, and runs no DDL; the
// schema and the roles are made once by an administrator (InitializePlantDatabase).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "history/Record.h"

namespace history {

struct SendOutcome {
    std::string error;  // "" when the plant holds every record now; else none was taken
    // Records whose uid the plant already holds with other content: reported, never overwritten.
    std::vector<std::string> collisions;
};

class PlantSink {
public:
    virtual ~PlantSink() = default;
    // Inserts the records the plant does not hold yet, all in one transaction. A record already
    // there with the same hash counts as taken (a second send after a lost answer).
    virtual SendOutcome Send(const std::vector<Record>& records) = 0;
    // The stored records of every bench matching filter (its limit ignored), newest first, one at
    // a time from a server-side cursor; each returns false to stop. "" or why not.
    virtual std::string Scan(const Filter& filter, const std::function<bool(Record&)>& each) = 0;
    // The records with these uids as the plant holds them; absent ones are left out.
    virtual std::string Fetch(const std::vector<std::string>& uids, std::vector<Record>& records) = 0;
    // From any thread: a Send, Scan or Fetch in flight (or the connection being made) gives up
    // at once with an error; every later call fails too.
    virtual void Interrupt() = 0;
};

// The client for url (postgresql://... or a key=value connection string), from the module
// beside the executable; nothing and the reason in error when the module cannot be loaded or url
// is not an address. It connects at its first call (and again after a lost connection), so
// that Interrupt ends the connecting too: a server that cannot be had shows in that call's error.
std::unique_ptr<PlantSink> OpenPlantDatabase(const std::string& url, std::string& error);
// Creates (or brings up to date) the plant's schema and its two group roles, kd4410_bench and
// kd4410_reader, connected with an administrator's url; what it did, a line each, into made.
// "" or why not.
std::string InitializePlantDatabase(const std::string& adminUrl, std::vector<std::string>* made = nullptr);

}  // namespace history
