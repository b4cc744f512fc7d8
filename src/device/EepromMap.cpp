/*
 * Packs and unpacks the nine-byte output record at its fixed offsets, using the byte codec for the
 * two floats. It also recognises an erased specific gravity from its first two bytes.
 */
#include "device/EepromMap.h"

#include "device/ByteCodec.h"

namespace device {

void StoreOutputRecord(uint8_t* destination, const OutputRecord& record) {
    StoreFloatLE(destination + OutputRecordLowerOffset, record.lower);
    StoreFloatLE(destination + OutputRecordHigherOffset, record.higher);
    destination[OutputRecordModeOffset] = record.mode;
}

OutputRecord LoadOutputRecord(const uint8_t* source) {
    return OutputRecord{LoadFloatLE(source + OutputRecordLowerOffset),
                        LoadFloatLE(source + OutputRecordHigherOffset),
                        source[OutputRecordModeOffset]};
}

// Only the first two bytes are examined, so the pointer needs two readable bytes.
bool IsErasedSpecificGravity(const uint8_t* atSpecificGravity) {
    return atSpecificGravity[0] == 0xFF && atSpecificGravity[1] == 0xFF;
}

}  // namespace device
