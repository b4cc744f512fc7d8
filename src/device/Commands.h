// The transmitter's commands: the number each request frame carries in its command byte, what
// it does as far as this program uses it, and who sends it. The frame layout is in Frame.h, the
// conversations built from these commands in Transmitter.h.
#pragma once

#include <cstdint>

namespace device {

// | command        | number | parameter 1          | data sent            | reply used                        |
// |----------------|--------|----------------------|----------------------|-----------------------------------|
// | CmdCommand1    | 1      | 0                    | none                 | none                              |
// |   Readies a live reading: sent before every reading of the poll and as the poll's one retry;   |
// |   also the last request of every read, write and zero correction, which it closes.             |
// | CmdCommand2    | 2      | 0                    | none                 | none                              |
// |   Opens a conversation: the first request after the pipes are opened (connection, read,       |
// |   write, zero correction).                                                                     |
// | CmdCommand4    | 4      | 0                    | none                 | none                              |
// |   Completes the connection, right after command 2; sent by the connection only.               |
// | CmdReadValue   | 5      | value bytes wanted   | none                 | count n in byte 5 (low 3 bits),   |
// |                |        | (4)                  |                      | n value bytes from byte 7: float  |
// |   The live value in Pa (poll, zero correction).                                                |
// | CmdReadEeprom  | 7      | block length 1..52   | address (short)      | the block from byte 11            |
// | CmdWriteEeprom | 8      | block length 1..52   | address (short),     | none                              |
// |                |        |                      | block (long)         |                                   |
// | CmdZeroStep    | 13     | 0                    | none                 | none                              |
// |   Between the zero correction's two readings; the transmitter is then given 500 ms.            |
constexpr uint8_t CmdCommand1 = 1;
constexpr uint8_t CmdCommand2 = 2;
constexpr uint8_t CmdCommand4 = 4;
constexpr uint8_t CmdReadValue = 5;
constexpr uint8_t CmdReadEeprom = 7;
constexpr uint8_t CmdWriteEeprom = 8;
constexpr uint8_t CmdZeroStep = 13;

// Longest EEPROM block one frame carries.
constexpr uint8_t MaxEepromBlock = 52;

}  // namespace device
