// A test build of the HDF5 store module. When it is handed the string helper it works one string
// and one array of strings through it and keeps what it saw, for zeltestHelperReport.
// ZH5_createTempBucket hands its pointer back.
#include <string>

#include "core/ZH5_interface.h"

namespace {

std::string report;

std::string exercise(ZH5::ZH5_AbstractStringHelper* helper)
{
    std::string seen;
    void* string = helper->createString();
    helper->assign(string, "zh5");
    seen += helper->text(string);
    helper->assign(string, nullptr);
    seen += std::string("|") + helper->text(string);
    helper->deleteString(string);

    const std::uint32_t count = 3;
    void* array = helper->createStringArray(&count);
    for (std::uint32_t i = 0; i < count; ++i)
        helper->assign(helper->stringAt(array, &i), std::to_string(i * 10).c_str());
    for (std::uint32_t i = 0; i < count; ++i) seen += std::string("|") + helper->text(helper->stringAt(array, &i));
    seen += helper->stringAt(array, &count) == nullptr ? "|end" : "|past the end";
    helper->deleteStringArray(array);
    return seen;
}

}  // namespace

ZH5_ENTRY void ZH5_setStringHelper(ZH5::ZH5_AbstractStringHelper* helper)
{
    report = helper != nullptr ? exercise(helper) : "no helper";
}

ZH5_ENTRY void* ZH5_createTempBucket(void* pointer)
{
    return pointer;
}

extern "C" __attribute__((visibility("default"))) const char* zeltestHelperReport()
{
    return report.c_str();
}
