// Feeds arbitrary bytes to the installation plan reader: it must take or refuse them with a
// reason, never crash or read out of bounds, and what it takes must survive being saved and read
// again (see PlanFileChecks.h). Seeds: corpus/plan_file/.
//   build-fuzz/fuzz/fuzz_plan_file fuzz/corpus/plan_file

#include "PlanFileChecks.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<InstallationPlan> plan;
    if (const char *fault = planFileFault(bytes, plan)) {
        std::fprintf(stderr, "unsound plan file reading: %s\n", fault);
        __builtin_trap();
    }
    return 0;
}
