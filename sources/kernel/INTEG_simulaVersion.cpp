// The run header of an experiment (who ran what, when and where, with which environment and
// versions) and the version texts set by generated code.
#include <algorithm>
#include <string>

#include "core/TKI_dates.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathText.h"
#include "core/TKI_utf8.h"
#include "kernel/INTEG_simula.h"

namespace {

const char* const kPartitionLinks = "_PARTITION_LINKS";

std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

// An experiment folder of partition links, prefix.library@component.partition.extension: the
// component shown becomes "_PARTITION_LINKS" and the partition "@library@Component.Partition"
// (the library in lower case, the upper-case escapes of the other two undone).
void partitionLinks(std::string directory, std::string& component, std::string& partition)
{
    const std::size_t first = directory.find('.');
    if (first != std::string::npos) directory.erase(0, first + 1);
    const std::size_t last = directory.rfind('.');
    if (last != std::string::npos) directory.erase(last);
    const std::size_t at = directory.rfind('@');
    std::string library = directory.substr(0, at);
    library.erase(std::remove(library.begin(), library.end(), '@'), library.end());
    const std::string rest = directory.substr(at + 1);
    const std::size_t dot = rest.find('.');
    const std::string linkComponent = unescapeUpperCase(rest.substr(0, dot));
    std::string linkPartition = dot != std::string::npos ? rest.substr(dot + 1) : std::string();
    const std::size_t cut = linkPartition.find('.');
    if (cut != std::string::npos) linkPartition.erase(cut);
    component = kPartitionLinks;
    partition = "@" + utf8ToLower(library) + "@" + linkComponent + "." +
                unescapeUpperCase(linkPartition);
}

}  // namespace

std::string INTEG_simula::versionReport()
{
    const std::string experiment = text(experimentName);
    const std::string library = text(infoLibraryName(false));
    std::string component = text(infoComponentName(false));
    std::string partition = text(infoPartitionName(false));

    std::string report;
    if (component.empty()) {
        report += "Standalone-Experiment: " + experiment + " Library: " + library + "\n";
    } else if (!experiment.empty()) {
        const std::string shown = experimentComponent != nullptr && *experimentComponent != '\0'
                                      ? std::string(experimentComponent) + "/" + experiment
                                      : experiment;
        const std::string directory = text(experimentDir);
        if (directory.find('@') != std::string::npos)
            partitionLinks(directory, component, partition);
        report += "Experiment: " + shown + " Library: " + library + " Component: " + component +
                  " Partition: " + partition + "\n";
    } else if (!partition.empty()) {
        report += "Partition: " + partition + " Library: " + library + " Component: " + component +
                  "\n";
    }

    std::string date;
    std::string time;
    currentDateAndTime(date, time);
    report += "User: " + getUserName() + " Date: " + date + " Time: " + time + "\n";
    report += "Platform: " + getPlatformTag() + " OS: " + getWindowsVersionText() + "\n";
    TKI_manager* settings = manager();
    const std::string environment =
        settings != nullptr ? settings->settings_getEnvironmentVarsAsString() : "";
    if (!environment.empty()) report += "Environment variables: " + environment + "\n";
    if (libsVersionText != nullptr)
        report += "Library dependency list: " + std::string(libsVersionText) + "\n" +
                  "Programme and Version: " + text(programmeVersionText);
    return report;
}

std::string INTEG_simula::libsVersion()
{
    return text(libsVersionText);
}

std::string INTEG_simula::programVersion()
{
    return text(programmeVersionText);
}
