/*
 * Runs one command on transmitters in parallel, a thread per unit, each opening its own Session,
 * connecting by index and running the command against a Report that writes into a per-unit buffer
 * unless a direct stream is given. RunOnUnit turns every exception into an exit code and a
 * message, so one unit's failure does not stop the others. RunOnUnits and RunOnSerial give each
 * thread a slot of its own and join all threads before reading the slots. Category and
 * FleetSummary sort the outcomes by code into the groups of the summary line, and UnitJson builds
 * each unit's JSON record.
 */
#include "ctl/Fleet.h"

#include <sstream>
#include <thread>

#include "ctl/Rendezvous.h"
#include "ctl/ToolError.h"

namespace ctl {

UnitOutcome RunOnUnit(const std::string& libraryPath, uint32_t index, const UnitCommand& command,
                      std::ostream* direct) {
    UnitOutcome outcome;
    outcome.index = index;
    std::ostringstream text;
    // With direct set, nothing is written to text, so outcome.text ends up empty and the command's
    // output has already gone to direct.
    Report report{direct ? *direct : text, nlohmann::json::object(), {}, {}, {}};
    try {
        Session session(libraryPath);
        session.Load();
        const Target target = session.Connect(index);
        outcome.serial = target.serial;
        outcome.code = command(session, target, report);
    } catch (const ToolError& e) {
        outcome.code = e.exitCode();
        outcome.error = e.what();
    } catch (const std::exception& e) {
        // Anything else (out of memory, a thread that cannot start) ends this unit only.
        outcome.code = ExitDevice;
        outcome.error = "transmitter at index " + std::to_string(index) + ": " + e.what();
    }
    // Taken after the try, so text, warnings and json are kept also for a unit whose command threw
    // partway.
    outcome.text = text.str();
    outcome.warnings = std::move(report.warnings);
    outcome.json = std::move(report.json);
    return outcome;
}

std::vector<UnitOutcome> RunOnUnits(const std::string& libraryPath, const std::vector<uint32_t>& indexes,
                                    const UnitCommand& command) {
    // Sized up front so that each thread writes only its own element and no two threads touch the
    // same one.
    std::vector<UnitOutcome> outcomes(indexes.size());
    {
        // The jthreads join when this block ends, which is why outcomes and the references the
        // lambdas capture are read only after it.
        std::vector<std::jthread> threads;
        threads.reserve(indexes.size());
        for (size_t i = 0; i < indexes.size(); ++i)
            threads.emplace_back([&, i] { outcomes[i] = RunOnUnit(libraryPath, indexes[i], command); });
    }  // joined here
    return outcomes;
}

std::optional<UnitOutcome> RunOnSerial(const std::string& libraryPath, uint32_t count, uint16_t serial,
                                       const UnitCommand& command, std::ostream* direct) {
    constexpr int NotChosen = -1;
    std::vector<std::optional<uint16_t>> serials(count);
    std::vector<UnitOutcome> outcomes(count);
    Rendezvous connected(count);
    // Read after the rendezvous, when every serial number is in.
    auto chosen = [&]() -> std::optional<uint32_t> {
        for (uint32_t i = 0; i < count; ++i)
            if (serials[i] == serial) return i;
        return std::nullopt;
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            threads.emplace_back([&, i] {
                // Stays false when RunOnUnit threw before the command ran, that is, when load or
                // connect failed.
                bool counted = false;
                outcomes[i] = RunOnUnit(
                    libraryPath, i,
                    [&, i](Session& session, const Target& target, Report& report) {
                        serials[i] = target.serial;
                        counted = true;
                        connected.ArriveAndWait();
                        // Only the lowest index holding the serial runs the command, in the
                        // session it already has; the rest return NotChosen, which Category counts
                        // as failed.
                        return chosen() == i ? command(session, target, report) : NotChosen;
                    },
                    direct);
                if (!counted) connected.Leave();  // it did not connect: not the one
            });
    }
    // Called again after every thread has joined, so it sees the same serials the threads saw.
    const std::optional<uint32_t> found = chosen();
    if (!found) return std::nullopt;
    return std::move(outcomes[*found]);
}

std::string Category(const UnitOutcome& outcome, bool comparing) {
    switch (outcome.code) {
        case ExitSuccess: return "ok";
        // ExitDevice with no error message means the command returned that code rather than
        // throwing, which a comparing command takes as a difference.
        case ExitDevice: return comparing && outcome.error.empty() ? "differs" : "failed";
        case ExitNoAnswer: return "not answering";
        case ExitInterrupted: return "interrupted";
        default: return "failed";
    }
}

std::string FleetSummary(const std::vector<UnitOutcome>& outcomes, bool comparing) {
    const std::vector<std::pair<std::string, std::string>> groups = {
        {"ok", comparing ? "equal" : "ok"},
        {"differs", "differing"},
        {"failed", "failed"},
        {"not answering", "not answering"},
        {"interrupted", "interrupted"}};
    std::string line = std::to_string(outcomes.size()) + " transmitters:";
    bool first = true;
    for (const auto& [category, label] : groups) {
        std::string who;
        size_t n = 0;
        for (const UnitOutcome& o : outcomes) {
            if (Category(o, comparing) != category) continue;
            ++n;
            who += (who.empty() ? "" : ", ") +
                   (o.serial ? std::to_string(*o.serial) : "index " + std::to_string(o.index));
        }
        // Interrupted shows only when some unit was interrupted, and differing only when
        // comparing; the other groups show even at zero. Not comparing, two ok (12345, 12346) and
        // one failed (12347) give "3 transmitters: 2 ok (12345, 12346), 1 failed (12347), 0 not
        // answering".
        if (category == "interrupted" && n == 0) continue;
        if (category == "differs" && !comparing) continue;
        line += std::string(first ? " " : ", ") + std::to_string(n) + " " + label + (n ? " (" + who + ")" : "");
        first = false;
    }
    return line;
}

nlohmann::json UnitJson(const UnitOutcome& o) {
    nlohmann::json j = {{"index", o.index},
                        {"serial", o.serial ? nlohmann::json(*o.serial) : nlohmann::json()},
                        {"ok", o.code == ExitSuccess},
                        {"exit", o.code},
                        {"error", o.error.empty() ? nlohmann::json() : nlohmann::json(o.error)}};
    // The command's fields are copied last, so one with the same name replaces the base field.
    for (auto& [key, value] : o.json.items()) j[key] = value;
    return j;
}

}  // namespace ctl
