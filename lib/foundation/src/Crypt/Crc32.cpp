/*
 * Computes the reflected CRC-32 that zlib's crc32 also gives. Inputs of 128 bytes or more first go
 * through the carry-less folding routine when the processor has it; that routine consumes whole
 * 16-byte blocks, and the tables finish whatever remains. Compute and Text wrap this for a single
 * buffer and for lowercase hex output.
 */
#include "foundation/Crypt/Crc32.h"

#include <cstring>

#include "Crc32Tables.h"
#include "platform/Cpu.h"

namespace Mirev::Crypt {
namespace detail {

// Slicing by eight: the running value is xored into the first four bytes, and each of the eight
// bytes is looked up in the table that advances it by the number of bytes still behind it. Table 7
// takes the first byte and table 0 the last. The 0 to 7 bytes left over are then done one at a
// time with the classic table.
uint32_t Crc32UpdateTables(uint32_t running, const uint8_t* data, std::size_t length)
{
    const auto& t = kCrc32Tables;
    while (length >= 8) {
        uint32_t low, high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        low ^= running;
        running = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
                  t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
                  t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        data += 8;
        length -= 8;
    }
    while (length-- > 0)
        running = (running >> 8) ^ t[0][(running ^ *data++) & 0xFF];
    return running;
}

}  // namespace detail

namespace {
// Below this the folding set-up costs more than it saves.
constexpr std::size_t kCarrylessThreshold = 128;

bool UseCarryless()
{
    // The processor is queried only once; the language initialises the static in a thread-safe
    // way.
    static const bool available = platform::CpuHasCarrylessMultiply();
    return available;
}
}  // namespace

void Crc32::Update(const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (length >= kCarrylessThreshold && UseCarryless()) {
        std::size_t consumed = 0;
        running_ = detail::Crc32UpdateCarryless(running_, bytes, length, &consumed);
        bytes += consumed;
        length -= consumed;
    }
    running_ = detail::Crc32UpdateTables(running_, bytes, length);
}

uint32_t Crc32::Compute(const void* data, std::size_t length)
{
    Crc32 crc;
    crc.Update(data, length);
    return crc.Value();
}

std::string Crc32::Text(uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

}  // namespace Mirev::Crypt
