/*
 * Converts the Operation, Result and Phase enums to the names kept in the databases, and converts
 * those names back. Each array is indexed by the enum's value, so its order must follow the enum's
 * declaration order.
 */
#include "history/Record.h"

#include <iterator>

namespace history {
namespace {
constexpr const char* OperationNames[] = {"read", "write", "zero"};
constexpr const char* ResultNames[] = {"done", "verified", "failed", "interrupted", "started",
                                       "interrupted \u2014 outcome unknown"};
constexpr const char* PhaseNames[] = {"whole", "started", "ended", "annotation"};

// Searches the names in order and turns the index of the first match into the enum value. A name
// that matches none, including one that differs only in case, gives nothing.
template <typename T, size_t N>
std::optional<T> FromName(const char* const (&names)[N], const std::string& name) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<T>(i);
    return std::nullopt;
}
}  // namespace

const char* OperationName(Operation operation) { return OperationNames[static_cast<int>(operation)]; }
const char* ResultName(Result result) { return ResultNames[static_cast<int>(result)]; }
const char* PhaseName(Phase phase) { return PhaseNames[static_cast<int>(phase)]; }

std::optional<Operation> OperationFromName(const std::string& name) { return FromName<Operation>(OperationNames, name); }
std::optional<Result> ResultFromName(const std::string& name) { return FromName<Result>(ResultNames, name); }
std::optional<Phase> PhaseFromName(const std::string& name) { return FromName<Phase>(PhaseNames, name); }

}  // namespace history
