// libFuzzer harness of the report-descriptor parser: descriptors come from
// devices, so any byte string must parse or be refused without harm.
// Crash inputs are kept in fuzz/regressions/ and replayed by every build.
#include "platform/hid/hiddescriptorparser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const platform::HidDescriptorInfo info =
        platform::HidDescriptorParser::parse(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    for (const platform::HidTopCollection &c : info.collections)
        (void)c.caps.InputReportByteLength;
    return 0;
}
