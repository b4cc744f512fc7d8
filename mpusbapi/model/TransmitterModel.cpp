/*
 * Simulates a transmitter on the far side of the USB pipes, keeping its EEPROM image in memory and
 * optionally in a file. ModelsFromEnvironment builds one model per simulated device, each with its
 * own EEPROM file and factory serial number. Each model answers request frames in Respond: EEPROM
 * reads and writes act on the image, writes are saved to the file at once, and value reads come
 * from LiveValue, a clock-driven signal scaled by the stored nominal range and zero offset.
 */
#include "TransmitterModel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "SimEnvironment.h"

#include "device/ByteCodec.h"
#include "device/Commands.h"
#include "device/EepromMap.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace sim {
namespace {

// Seconds since the first call, because the start point is a function-local static taken on that
// call; so the first reading is about 0.
double SteadySeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An empty vector stands for a file that is missing or unreadable, which the constructor then
// treats like an image of the wrong size.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The environment name wins; with no state folder the result is empty, and a model given an empty
// path keeps its image only in memory.
std::string DefaultEepromFile() {
    if (std::string named = EnvironmentText("KD4410_SIM_EEPROM"); !named.empty()) return named;
    const std::string state = platform::StateFolder();
    return state.empty() ? std::string() : platform::JoinPath(platform::JoinPath(state, "kd4410-sim"), "eeprom.bin");
}

// Example: "/s/eeprom.bin" with index 1 gives "/s/eeprom-2.bin". A dot inside the folder part, or
// a name with no extension, puts the number at the end: "/a.b/eeprom" gives "/a.b/eeprom-2". Index
// 0 keeps the path unchanged.
std::string EepromFileOf(const std::string& first, size_t index) {
    if (index == 0 || first.empty()) return first;
    // The folder's text stays as it is given; the number goes before the name's extension.
    const size_t nameStart = first.size() - platform::FileNameOf(first).size();
    const size_t dot = first.rfind('.');
    const size_t at = dot == std::string::npos || dot <= nameStart ? first.size() : dot;
    return first.substr(0, at) + "-" + std::to_string(index + 1) + first.substr(at);
}

std::vector<TransmitterModel> ModelsFromEnvironment() {
    constexpr unsigned long MaxDevices = 64;
    unsigned long count = 1;
    if (const char* text = std::getenv("KD4410_SIM_DEVICES"); text != nullptr && text[0] != '\0') {
        char* end = nullptr;
        const unsigned long n = std::strtoul(text, &end, 10);
        // Trailing text, 0, or a count above 64 leaves the default of one device; "3" gives three
        // models with serials FirstSerialNumber, +1 and +2.
        if (*end == '\0' && n >= 1 && n <= MaxDevices) count = n;
    }
    const std::string first = DefaultEepromFile();
    std::vector<TransmitterModel> models;
    for (size_t i = 0; i < count; ++i)
        models.emplace_back(EepromFileOf(first, i), TransmitterModel::Clock(),
                            static_cast<uint16_t>(TransmitterModel::FirstSerialNumber + i));
    return models;
}

// Bytes the code does not set stay 0xFF. The serial number is stored low byte first.
std::vector<uint8_t> TransmitterModel::FactoryEeprom(uint16_t serial) {
    std::vector<uint8_t> e(EepromSize, 0xFF);
    e[device::eeSerialNumber] = static_cast<uint8_t>(serial & 0xFF);
    e[device::eeSerialNumber + 1] = static_cast<uint8_t>(serial >> 8);
    // One output for each mode that switches: compression, extraction, correct and error value.
    const device::OutputRecord outputs[] = {
        {20000, 40000, 1}, {60000, 80000, 2}, {30000, 70000, 3}, {10000, 90000, 4}};
    for (size_t i = 0; i < device::OutputCount; ++i)
        device::StoreOutputRecord(&e[device::OutputRecordAddress(i)], outputs[i]);
    device::StoreFloatLE(&e[device::eeNominalRange], 100000);
    device::StoreFloatLE(&e[device::eeSpecificGravity], 1000);
    device::StoreFloatLE(&e[device::eeZeroOffset], 0);
    return e;
}

TransmitterModel::TransmitterModel(std::string eepromFile, Clock clock, uint16_t factorySerial)
    : file_(std::move(eepromFile)), clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {
    if (!file_.empty()) eeprom_ = ReadFile(file_);
    // A file whose size differs from EepromSize, including an empty or missing one, is replaced by
    // the factory image, which is not saved until the first EEPROM write.
    if (eeprom_.size() != EepromSize) eeprom_ = FactoryEeprom(factorySerial);
}

bool TransmitterModel::Save() const {
    // No file means nothing to write, which counts as success.
    if (file_.empty()) return true;
    const std::string folder = platform::FolderOf(file_);
    if (!folder.empty()) platform::CreateFolders(folder);
    return platform::WriteFileAtomically(
        file_, std::string_view(reinterpret_cast<const char*>(eeprom_.data()), eeprom_.size()));
}

float TransmitterModel::LiveValue() {
    const float range = device::LoadFloatLE(&eeprom_[device::eeNominalRange]);
    // A missing, non-finite or non-positive range falls back to 100000 so the signal still moves.
    const double span = std::isfinite(range) && range > 0 ? range : 100000.0;
    const double t = clock_();
    // A slow swing through most of the range, a little noise and a small zero error.
    const double signal = span * (0.5 + 0.4 * std::sin(2 * std::numbers::pi * t / 90.0));
    // A xorshift step; it yields a different noise value on each call.
    noiseState_ ^= noiseState_ << 13;
    noiseState_ ^= noiseState_ >> 17;
    noiseState_ ^= noiseState_ << 5;
    // The remainder over 2001 maps to -1.0 through +1.0, so with a span of 100000 the noise is
    // within ±50 and the zero error is 200.
    const double noise = span * 0.0005 * ((noiseState_ % 2001) / 1000.0 - 1.0);
    const double zeroError = span * 0.002;
    const float offset = device::LoadFloatLE(&eeprom_[device::eeZeroOffset]);
    return static_cast<float>(signal + noise + zeroError + (std::isfinite(offset) ? offset : 0.0f));
}

std::optional<device::Frame> TransmitterModel::Respond(const device::Frame& request) {
    using namespace device;
    if (FrameCrc(request) != request[ChecksumAt]) return std::nullopt;
    const uint8_t slave = request[SlaveAt];
    const bool wantsReply = slave == OwnSlaveAddress || slave == AnySlaveAddress;
    if (!wantsReply && slave != NoReplySlaveAddress) return std::nullopt;

    Frame reply{};
    reply[StartByteAt] = StartByte;
    reply[MasterAt] = MasterAddress;
    reply[SlaveAt] = OwnSlaveAddress;
    reply[CommandAt] = request[CommandAt];
    const uint8_t length = request[Parameter1At];
    const uint32_t address = device::LoadU32LE(&request[ShortDataAt]);
    switch (request[CommandAt]) {
        case CmdCommand1:
        case CmdCommand2:
        case CmdCommand4:
        case CmdZeroStep:
            break;
        case CmdReadValue: {
            const uint8_t count = std::min<uint8_t>(length, 4);
            uint8_t value[4];
            device::StoreFloatLE(value, LiveValue());
            reply[Parameter2At] = count;
            std::copy_n(value, count, reply.begin() + ShortDataAt);
            break;
        }
        case CmdReadEeprom:
            if (length == 0 || length > MaxEepromBlock) return std::nullopt;
            for (uint32_t k = 0; k < length; ++k)
                reply[LongDataAt + k] = address + k < EepromSize ? eeprom_[address + k] : 0xFF;
            reply[Parameter1At] = length;
            std::copy_n(&request[ShortDataAt], ShortDataSize, reply.begin() + ShortDataAt);
            break;
        case CmdWriteEeprom:
            if (length == 0 || length > MaxEepromBlock) return std::nullopt;
            // Bytes beyond the image are dropped while the reply still reports the full requested
            // length.
            for (uint32_t k = 0; k < length && address + k < EepromSize; ++k)
                eeprom_[address + k] = request[LongDataAt + k];
            Save();
            reply[Parameter1At] = length;
            break;
        default:
            return std::nullopt;  // a command the transmitter does not know
    }
    if (!wantsReply) return std::nullopt;
    reply[ChecksumAt] = FrameCrc(reply);
    return reply;
}

}  // namespace sim
