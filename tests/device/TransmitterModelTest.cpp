// The simulated transmitter: its answers, its EEPROM file and its faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FakeUsb.h"
#include "SimulatedUsbDevice.h"
#include "TransmitterModel.h"
#include "device/ByteCodec.h"
#include "device/EepromMap.h"
#include "mpusbapi.h"
#include "support/FileLock.h"
#include "support/TempFolder.h"

namespace {

using device::Frame;

// Builds a default sim::Faults and lets the caller's lambda change only the fields a test cares
// about, so each device below differs from a fault-free one in one field.
template <typename Edit>
sim::Faults FaultsWith(Edit edit) {
    sim::Faults faults;
    edit(faults);
    return faults;
}

// A TFix64 whose device is the model.
struct ModelLink {
    // The responder captures the model by reference, so the model must outlive this struct;
    // several ModelLinks may share one model and see the same EEPROM.
    explicit ModelLink(sim::TransmitterModel& model) {
        usb.responder = [&model](const Frame& request) { return model.Respond(request); };
        link = testsupport::ConnectedLink();
    }
    // Declared before link, so it is destroyed after it and the link never outlives its fake USB.
    testsupport::FakeUsb usb;
    std::unique_ptr<device::TFix64> link;
};

TEST(TransmitterModel, FactoryContentHasSerialRangeGravityAndEveryMode) {
    sim::TransmitterModel model;
    ModelLink m(model);
    // 36 bytes is the largest read below: four output records of 9 bytes each.
    uint8_t bytes[36];
    m.link->ReadEeprom(device::eeSerialNumber, bytes, 2);
    EXPECT_EQ(device::LoadU16LE(bytes), 12345);
    // Eight bytes hold two little-endian floats, checked as 100000 and 1000.
    m.link->ReadEeprom(device::eeNominalRange, bytes, 8);
    EXPECT_EQ(device::LoadFloatLE(bytes), 100000.0f);
    EXPECT_EQ(device::LoadFloatLE(bytes + 4), 1000.0f);
    m.link->ReadEeprom(device::eeZeroOffset, bytes, 4);
    EXPECT_EQ(device::LoadFloatLE(bytes), 0.0f);
    m.link->ReadEeprom(device::eeOutputs, bytes, 36);
    std::set<int> modes;
    // Record i starts at 9 * i, so the last one (i = 3) spans bytes 27 to 35 of the 36 read.
    for (size_t i = 0; i < 4; ++i) {
        const auto record = device::LoadOutputRecord(bytes + 9 * i);
        EXPECT_LE(record.lower, record.higher);
        modes.insert(record.mode);
    }
    // Comparing the whole set proves that the four records carry modes 1 to 4, each exactly once.
    EXPECT_EQ(modes, (std::set<int>{1, 2, 3, 4}));
}

TEST(TransmitterModel, RepliesCarryMasterItsOwnSlaveTheCommandAndAValidChecksum) {
    sim::TransmitterModel model;
    // A fresh link per command, all on the same model.
    for (uint8_t command : {1, 2, 4, 13}) {
        ModelLink m(model);
        // The cast makes a failure print the command as a number rather than as a character.
        EXPECT_NO_THROW(m.link->Transact(command, 0, 0, 0)) << int(command);
        EXPECT_EQ(m.link->replyFrame[1], 0xFF);
        EXPECT_EQ(m.link->replyFrame[2], sim::TransmitterModel::OwnSlaveAddress);
        EXPECT_EQ(m.link->replyFrame[3], command);
        // Byte 63 of each reply must equal the checksum that device::FrameCrc computes over the
        // frame.
        EXPECT_EQ(m.link->replyFrame[63], device::FrameCrc(m.link->replyFrame));
    }
}

// Each step changes one field and recomputes byte 63, so only the field under test makes the model
// refuse.
TEST(TransmitterModel, StaysSilentOnUnknownCommandsBadChecksumsAndOtherSlaves) {
    sim::TransmitterModel model;
    Frame request{};
    request[0] = 0xA5;
    request[1] = 0xFF;
    request[2] = 254;
    request[3] = 9;  // unknown
    request[63] = device::FrameCrc(request);
    EXPECT_FALSE(model.Respond(request));
    request[3] = 1;
    // Flipping the lowest bit gives a checksum that can never match.
    request[63] = device::FrameCrc(request) ^ 1;
    EXPECT_FALSE(model.Respond(request));
    request[2] = 77;
    request[63] = device::FrameCrc(request);
    EXPECT_FALSE(model.Respond(request));
    // With the model's own address, command 1 and a matching checksum, the same frame is answered,
    // so the refusals above came from the fields that were changed.
    request[2] = sim::TransmitterModel::OwnSlaveAddress;
    request[63] = device::FrameCrc(request);
    EXPECT_TRUE(model.Respond(request));
}

TEST(TransmitterModel, LiveValueFollowsTheClockStaysInRangeAndIncludesTheZeroOffset) {
    double now = 0;
    // The clock lambda reads now by reference, so setting now moves the model's time without
    // waiting.
    sim::TransmitterModel model({}, [&now] { return now; });
    ModelLink m(model);
    float previous = 0;
    for (int second = 0; second < 120; ++second) {
        now = second;
        uint8_t value[4];
        m.link->ReadValue(4, value);
        // The low three bits of reply byte 5 must equal the 4 passed to ReadValue.
        EXPECT_EQ(m.link->replyFrame[5] & 7, 4);
        const float reading = device::LoadFloatLE(value);
        EXPECT_GT(reading, 0.0f);
        EXPECT_LT(reading, 100000.0f);
        if (second > 0) {
            // Readings one simulated second apart may differ by less than 5000, which is 5% of the
            // 100000 range.
            EXPECT_LT(std::abs(reading - previous), 5000.0f) << "smooth";
        }
        previous = reading;
    }
    // now stays at 119 from here on, so the change in LiveValue comes only from the offset written
    // below; 200 is the allowed slack.
    const float before = model.LiveValue();
    uint8_t offset[4];
    device::StoreFloatLE(offset, -20000);
    m.link->WriteEeprom(device::eeZeroOffset, offset, 4);
    EXPECT_NEAR(model.LiveValue(), before - 20000, 200);
}

// The inner block destroys the model and its link before the file is inspected.
TEST(TransmitterModel, EepromWritesReachTheFileAtomicallyAndSurviveARestart) {
    testsupport::TempFolder folder;
    // The nested folders do not exist yet, so the write has to create them for the file checks to
    // pass.
    const std::string file = folder / "state/kd4410-sim/eeprom.bin";
    {
        sim::TransmitterModel model(file);
        ModelLink m(model);
        const uint8_t gravity[4] = {0x00, 0x80, 0x79, 0x44};  // 998
        m.link->WriteEeprom(device::eeSpecificGravity, gravity, 4);
    }
    // The whole EEPROM is on disk at EepromSize, not just the four bytes that were written.
    EXPECT_EQ(std::filesystem::file_size(file), sim::TransmitterModel::EepromSize);
    // Any other entry in the folder fails this check, so a temporary file used for the atomic
    // replacement must be gone.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path()))
        EXPECT_EQ(entry.path().filename(), "eeprom.bin") << "no temporary file left behind";
    // A new model reading the same file sees both the written gravity and the factory serial
    // number.
    sim::TransmitterModel restarted(file);
    EXPECT_EQ(device::LoadFloatLE(&restarted.eeprom()[device::eeSpecificGravity]), 998.0f);
    EXPECT_EQ(device::LoadU16LE(&restarted.eeprom()[device::eeSerialNumber]), 12345);
}

TEST(TransmitterModel, AFileOfTheWrongSizeStartsFromFactoryContent) {
    testsupport::TempFolder folder;
    const std::string file = folder / "eeprom.bin";
    // The file holds only five bytes, far from EepromSize, so the model ignores it.
    std::ofstream(file) << "short";
    sim::TransmitterModel model(file);
    EXPECT_EQ(model.eeprom(), sim::TransmitterModel::FactoryEeprom());
}

TEST(SimulatedUsbDevice, FaultsOnRequest) {
    // Invoked at once: a valid command-1 frame to slave 254 that is shared by every device below.
    auto request = [] {
        Frame f{};
        f[0] = 0xA5;
        f[1] = 0xFF;
        f[2] = 254;
        f[3] = 1;
        f[63] = device::FrameCrc(f);
        return f;
    }();
    // Writes the request, then returns the reply, or nullopt when Read fails within its 250 ms
    // timeout.
    auto exchange = [&](sim::SimulatedUsbDevice& device, uint32_t in, uint32_t out) {
        Frame reply{};
        uint32_t received = 0;
        device.Write(out, request.data(), 64);
        return device.Read(in, reply.data(), 64, &received, 250) ? std::optional<Frame>(reply) : std::nullopt;
    };
    // Upper case here, lower case in the other tests, so both spellings of the id are exercised.
    const char* id = "VID_04D8&PID_000C";
    {
        // With attached false the device counts as absent, and an open yields
        // MPUSB_INVALID_HANDLE.
        sim::SimulatedUsbDevice absent(sim::TransmitterModel(), FaultsWith([&](sim::Faults& f) { f.attached = false; }));
        EXPECT_EQ(absent.Count(id), 0u);
        EXPECT_EQ(absent.Open(0, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE);
    }
    {
        sim::SimulatedUsbDevice silent(sim::TransmitterModel(), FaultsWith([&](sim::Faults& f) { f.silent = true; }));
        EXPECT_EQ(silent.Count(id), 1u);
        // Direction 1 opens the pipe that is read, 0 the pipe that is written.
        const uint32_t in = silent.Open(0, id, "\\MCHP_EP1", 1), out = silent.Open(0, id, "\\MCHP_EP1", 0);
        // A silent device is counted and its pipes open, but no reply ever arrives.
        EXPECT_FALSE(exchange(silent, in, out));
    }
    {
        sim::SimulatedUsbDevice garbled(sim::TransmitterModel(), FaultsWith([&](sim::Faults& f) { f.badChecksum = true; }));
        const uint32_t in = garbled.Open(0, id, "\\MCHP_EP1", 1), out = garbled.Open(0, id, "\\MCHP_EP1", 0);
        const auto reply = exchange(garbled, in, out);
        ASSERT_TRUE(reply);
        // The reply does arrive, but its byte 63 does not match the checksum of the frame.
        EXPECT_NE((*reply)[63], device::FrameCrc(*reply));
    }
    {
        // With answersLeft at 2, exactly two exchanges succeed and every later one fails.
        sim::SimulatedUsbDevice tiring(sim::TransmitterModel(), FaultsWith([&](sim::Faults& f) { f.answersLeft = 2; }));
        const uint32_t in = tiring.Open(0, id, "\\MCHP_EP1", 1), out = tiring.Open(0, id, "\\MCHP_EP1", 0);
        EXPECT_TRUE(exchange(tiring, in, out));
        EXPECT_TRUE(exchange(tiring, in, out));
        EXPECT_FALSE(exchange(tiring, in, out));
        EXPECT_FALSE(exchange(tiring, in, out));
    }
}

TEST(SimulatedUsbDevice, LogsEachRequestAndReplyAsALineOfHex) {
    testsupport::TempFolder folder;
    const std::string log = folder / "frames.log";
    sim::SimulatedUsbDevice device(sim::TransmitterModel(), FaultsWith([&](sim::Faults& f) { f.logFile = log; }));
    const char* id = "vid_04d8&pid_000c";
    const uint32_t in = device.Open(0, id, "\\MCHP_EP1", 1), out = device.Open(0, id, "\\MCHP_EP1", 0);
    Frame request{};
    request[0] = 0xA5; request[1] = 0xFF; request[2] = 254; request[3] = 2;
    request[63] = device::FrameCrc(request);
    Frame reply{};
    device.Write(out, request.data(), 64);
    // A null received pointer is accepted.
    device.Read(in, reply.data(), 64, nullptr, 250);
    std::ifstream in_file(log);
    std::string first, second;
    std::getline(in_file, first);
    std::getline(in_file, second);
    // A request line begins with "> " and then the frame as upper-case hex.
    EXPECT_EQ(first.substr(0, 10), "> A5FFFE02");
    // Two prefix characters plus two hex digits for each of the 64 bytes.
    EXPECT_EQ(first.size(), 2u + 128u);
    // A reply line begins with "< "; its third byte is the model's own slave address, not the 254
    // that was requested.
    EXPECT_EQ(second.substr(0, 10), "< A5FF0102");
}

}  // namespace

namespace {

// One request for the EEPROM read of the serial number, and its reply through the device.
std::optional<uint16_t> SerialThrough(sim::SimulatedUsbDevice& device, uint32_t index) {
    // Opens both pipes at the given device index on every call.
    const char* id = "vid_04d8&pid_000c";
    const uint32_t in = device.Open(index, id, "\\MCHP_EP1", 1), out = device.Open(index, id, "\\MCHP_EP1", 0);
    Frame request{};
    // Command 7 with 2 in byte 4 and 7 in byte 7, the same two-byte read at EEPROM offset 7 that
    // TransmitterTest expects for the serial number.
    request[0] = 0xA5; request[1] = 0xFF; request[2] = 254; request[3] = 7; request[4] = 2; request[7] = 7;
    request[63] = device::FrameCrc(request);
    Frame reply{};
    // Short-circuit: no read is tried after a failed write, and the resulting nullopt compares
    // unequal to any serial number.
    if (!device.Write(out, request.data(), 64) || !device.Read(in, reply.data(), 64, nullptr, 250)) return std::nullopt;
    // The serial is read little-endian from reply bytes 11 and 12.
    return device::LoadU16LE(&reply[11]);
}

}  // namespace

TEST(SimulatedUsbDevice, SeveralTransmittersAnswerEachOnItsOwnPipesAndATellsWhyAnOpenFailed) {
    std::vector<sim::TransmitterModel> models;
    // Three models without files, on the default clock, with serial numbers 12345, 12346 and
    // 12347.
    for (uint16_t k = 0; k < 3; ++k) models.emplace_back(std::string(), sim::TransmitterModel::Clock(), 12345 + k);
    sim::SimulatedUsbDevice bus(std::move(models), sim::Faults{});
    const char* id = "vid_04d8&pid_000c";
    EXPECT_EQ(bus.Count(id), 3u);
    EXPECT_EQ(bus.LastOpenError(), MPUSB_OPEN_OK);
    // Index 2 is asked first, so the answer can only come from the model chosen by the index, not
    // from the order of opens.
    EXPECT_EQ(SerialThrough(bus, 2), 12347);
    EXPECT_EQ(SerialThrough(bus, 0), 12345);
    EXPECT_EQ(bus.LastOpenError(), MPUSB_OPEN_OK);
    // Only indices 0 to 2 exist, so index 3 fails as not found.
    EXPECT_EQ(bus.Open(3, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE);
    EXPECT_EQ(bus.LastOpenError(), MPUSB_OPEN_NOT_FOUND);
    // The next successful open resets LastOpenError to MPUSB_OPEN_OK.
    EXPECT_EQ(SerialThrough(bus, 1), 12346);
    EXPECT_EQ(bus.LastOpenError(), MPUSB_OPEN_OK);
}

TEST(TransmitterModel, EachOfSeveralTransmittersKeepsItsEepromInItsOwnFile) {
    // Index 0 keeps the name, and index k inserts "-(k+1)" before the extension, or appends it
    // when there is none; an empty name stays empty.
    EXPECT_EQ(sim::EepromFileOf("/s/eeprom.bin", 0), "/s/eeprom.bin");
    EXPECT_EQ(sim::EepromFileOf("/s/eeprom.bin", 1), "/s/eeprom-2.bin");
    EXPECT_EQ(sim::EepromFileOf("/s/store", 2), "/s/store-3");
    EXPECT_EQ(sim::EepromFileOf("", 2), "");

    testsupport::IsolatedUser user;
    const std::string first = user.folder() / "eeprom.bin";
    user.environment().Set("KD4410_SIM_EEPROM", first);
    user.environment().Set("KD4410_SIM_DEVICES", "3");
    // The first file name comes from KD4410_SIM_EEPROM and the count from KD4410_SIM_DEVICES; the
    // serial numbers count up from 12345.
    std::vector<sim::TransmitterModel> models = sim::ModelsFromEnvironment();
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(device::LoadU16LE(&models[2].eeprom()[device::eeSerialNumber]), 12347);
    models[1].eeprom()[device::eeOutputs] = 0x42;
    ASSERT_TRUE(models[1].Save());
    // Saving model 1 creates only its own file; model 0 is never saved, so the first file stays
    // absent.
    EXPECT_TRUE(std::filesystem::exists(user.folder() / "eeprom-2.bin"));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(sim::TransmitterModel(user.folder() / "eeprom-2.bin").eeprom()[device::eeOutputs], 0x42);

    // A count of zero, a non-number, or 65 (beyond the accepted count) each fall back to a single
    // model.
    for (const char* count : {"0", "x", "65"}) {
        user.environment().Set("KD4410_SIM_DEVICES", count);
        EXPECT_EQ(sim::ModelsFromEnvironment().size(), 1u) << count;
    }
}

// A user named "Jiří Müller" keeps the simulator's EEPROMs under a folder of that name.
TEST(TransmitterModel, EepromFilesUnderAFolderWithLettersBeyondAsciiAreKept) {
    testsupport::IsolatedUser user;
    user.environment().Set("KD4410_SIM_EEPROM", user.folder() / "Jiří Müller/eeprom.bin");
    user.environment().Set("KD4410_SIM_DEVICES", "2");
    std::vector<sim::TransmitterModel> models = sim::ModelsFromEnvironment();
    ASSERT_EQ(models.size(), 2u);
    models[1].eeprom()[device::eeOutputs] = 0x42;
    ASSERT_TRUE(models[1].Save());
    const std::filesystem::path second = testsupport::PathFromText(user.folder() / "Jiří Müller/eeprom-2.bin");
    EXPECT_EQ(std::filesystem::file_size(second), sim::TransmitterModel::EepromSize);
    // A fresh ModelsFromEnvironment reads the saved byte back from the file.
    EXPECT_EQ(sim::ModelsFromEnvironment()[1].eeprom()[device::eeOutputs], 0x42);
}

// The claim on a transmitter kept in a file: held from the first pipe to the last, and refused
// as busy to anyone else, also to another program that locks the claim file.
TEST(SimulatedUsbDevice, ATransmitterKeptInAFileIsClaimedFromItsFirstPipeToItsLast) {
    testsupport::TempFolder folder;
    const std::string file = folder / "eeprom.bin";
    const char* id = "vid_04d8&pid_000c";
    sim::SimulatedUsbDevice mine(sim::TransmitterModel(file), sim::Faults{});
    // Two devices built on the same EEPROM file compete for a single claim.
    sim::SimulatedUsbDevice other(sim::TransmitterModel(file), sim::Faults{});
    const uint32_t in = mine.Open(0, id, "\\MCHP_EP1", 1), out = mine.Open(0, id, "\\MCHP_EP1", 0);
    ASSERT_NE(in, MPUSB_INVALID_HANDLE);
    ASSERT_NE(out, MPUSB_INVALID_HANDLE);
    // While mine holds the claim, the other device's open fails with MPUSB_OPEN_BUSY.
    EXPECT_EQ(other.Open(0, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE);
    EXPECT_EQ(other.LastOpenError(), MPUSB_OPEN_BUSY);
    // Closing only one of the two pipes still keeps the claim.
    ASSERT_TRUE(mine.Close(in));
    EXPECT_EQ(other.Open(0, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE) << "one pipe still open";
    ASSERT_TRUE(mine.Close(out));
    const uint32_t theirs = other.Open(0, id, "\\MCHP_EP1", 1);
    EXPECT_NE(theirs, MPUSB_INVALID_HANDLE);
    EXPECT_EQ(other.LastOpenError(), MPUSB_OPEN_OK);
    // Closing here releases the claim so that mine can open again below.
    ASSERT_TRUE(other.Close(theirs));
    {
        // A lock taken outside the device on the file named with ".lock" appended stands for
        // another program and blocks mine as busy.
        testsupport::HeldFileLock held(file + ".lock");
        ASSERT_TRUE(held.held());
        EXPECT_EQ(mine.Open(0, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE);
        EXPECT_EQ(mine.LastOpenError(), MPUSB_OPEN_BUSY);
    }
    // With the lock released at the end of the block, mine opens again.
    EXPECT_NE(mine.Open(0, id, "\\MCHP_EP1", 1), MPUSB_INVALID_HANDLE);
}
