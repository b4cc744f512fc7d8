// What every operation on a transmitter raises when an exchange fails, with the texts it carries.
#pragma once

#include <stdexcept>

namespace device {

class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error texts.
inline constexpr const char* ErrLibraryMissing = "Cannot find usb serial library mpusbapi.dll";
inline constexpr const char* ErrNoReply = "Device not reply";
inline constexpr const char* ErrCommandNumber = "Error command number";
inline constexpr const char* ErrMasterAddress = "Error master adr";
inline constexpr const char* ErrSlaveAddress = "Error slave adr";
inline constexpr const char* ErrChecksum = "Error CRC";
inline constexpr const char* ErrEepromLength = "EEPROM ERROR LEN";

}  // namespace device
