#include "history/PlantSink.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace history {
namespace {

// An entry point of the module beside the executable; nothing and why in error.
void* ModuleSymbol(const char* name, std::string& error) {
    const std::string path =
        platform::JoinPath(platform::ExecutableFolder(), platform::ModuleFileName("kd4410-plant"));
    // The library stays loaded for the life of the process: the sink's code lives in it.
    std::string why;
    const std::unique_ptr<platform::DynamicLibrary> module = platform::DynamicLibrary::Open(path, &why);
    if (module == nullptr) {
        error = "the plant database client cannot be loaded (" + why + ")";
        return nullptr;
    }
    void* symbol = module->Symbol(name);
    if (symbol == nullptr) error = path + " is not the plant database client";
    return symbol;
}

}  // namespace

std::unique_ptr<PlantSink> OpenPlantDatabase(const std::string& url, std::string& error) {
    using Open = PlantSink* (*)(const char*, std::string*);
    const auto open = reinterpret_cast<Open>(ModuleSymbol("kd4410OpenPlantDatabase", error));
    return open != nullptr ? std::unique_ptr<PlantSink>(open(url.c_str(), &error)) : nullptr;
}

std::string InitializePlantDatabase(const std::string& adminUrl, std::vector<std::string>* made) {
    using Initialize = bool (*)(const char*, std::vector<std::string>*, std::string*);
    std::string error;
    const auto initialize = reinterpret_cast<Initialize>(ModuleSymbol("kd4410InitializePlantDatabase", error));
    if (initialize == nullptr) return error;
    std::vector<std::string> lines;
    initialize(adminUrl.c_str(), &lines, &error);
    if (made != nullptr) *made = std::move(lines);
    return error;
}

}  // namespace history
