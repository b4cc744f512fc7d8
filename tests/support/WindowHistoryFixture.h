// A connected main window and its commissioning history: the operations as the history lists
// them, the records as they were appended, and the plant database named in the settings.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "lang/Utf16Ini.h"
#include "support/DeviceWindowFixture.h"

namespace testsupport {

class WindowHistoryFixture : public ConnectedWindowFixture {
protected:
    // The operations the window kept, newest first.
    std::vector<history::Record> Records() {
        std::vector<history::Record> records;
        std::string error;
        auto store = history::HistoryStore::Open(history::HistoryStore::DefaultPath(), error);
        EXPECT_TRUE(store) << error;
        if (store) {
            EXPECT_EQ(store->Query({}, records), "");
        }
        return records;
    }
    // The records as they were appended, newest first, read through a connection of its own.
    static std::vector<history::Record> RawRecords() {
        std::vector<history::Record> records;
        std::string error;
        auto store = history::HistoryStore::Open(history::HistoryStore::DefaultPath(), error);
        EXPECT_TRUE(store) << error;
        const auto each = [&](history::Record& r) {
            records.push_back(r);
            return true;
        };
        if (store) {
            EXPECT_EQ(store->Scan({}, each), "");
        }
        return records;
    }
    void PrepareWrite() {
        window().outputLower[0] = 25000;
        window().Ro->setText(QStringLiteral("998"));
    }
    // The transmitter attached from now on: another serial number and another first output.
    void Attach(uint16_t serial, float lower1) {
        SetEeprom(device::eeSerialNumber, {static_cast<uint8_t>(serial & 0xFF), static_cast<uint8_t>(serial >> 8)});
        SetEepromFloat(device::OutputRecordAddress(0) + device::OutputRecordLowerOffset, lower1);
    }
    // The command numbers of the requests sent since last asked.
    std::vector<int> Commands() {
        std::vector<int> commands;
        for (const Exchange& e : TakeExchanges()) commands.push_back(e.command);
        return commands;
    }
    // The settings name the plant database at url.
    void NamePlantDatabase(const std::string& url) {
        const std::string folder = user.folder() / "config/KD4410 User Software";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/kd4410.uni", std::ios::binary)
            << "\xFF\xFE"
            << lang::EncodeUtf16Le(u"[History]\r\nDatabase=" + std::u16string(url.begin(), url.end()) + u"\r\n");
    }

    static constexpr uint16_t Serial = 12345;  // the simulated transmitter's
};

}  // namespace testsupport
