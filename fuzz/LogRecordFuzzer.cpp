// Fuzz target: the log record decoder, fed any bytes a log file could hold.
#include "logbook/LogRecordCodec.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tollmark;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    DecodedLogRecord d = decodeLogRecord(bytes);
    if (!d.stampsReadable())
        return 0;
    // A readable record is written back byte for byte, up to its spare tail.
    LogRecordBytes again = encodeLogRecord(d.record);
    std::size_t used = 46 + d.day.length + d.time.length;
    for (std::size_t i = 0; i < used && i < LogRecordSize; ++i) {
        char original = i < size ? bytes[i] : '\0';
        if (again[i] != original)
            std::abort();
    }
    if (!(decodeLogRecord(std::string_view(again.data(), again.size())).record == d.record))
        std::abort();
    return 0;
}
