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

// Builds the header text of a run from the names the model knows, the clock, the machine and the
// settings. The first line takes one of three shapes, depending on which of component, experiment
// and partition are present; the lines after it do not depend on that choice. If the experiment's
// directory contains an @, the partition name is worked out from that directory instead. Null
// texts are turned into empty ones before they are joined.
const char* const kPartitionLinks = "_PARTITION_LINKS";

std::string text(const char* value)
{
    return value != nullptr ? value : "";
}

}  // namespace

std::string INTEG_simula::versionReport()
{
    const std::string experiment = text(experimentName);
    const std::string library = text(infoLibraryName(false));
    std::string component = text(infoComponentName(false));
    std::string partition = text(infoPartitionName(false));

    std::string report;
    // No component means a standalone experiment. With a component, the experiment decides first
    // and the partition second; if both are empty, this line is left out.
    if (component.empty()) {
        report += "Standalone-Experiment: " + experiment + " Library: " + library + "\n";
    } else if (!experiment.empty()) {
        const std::string shown = experimentComponent != nullptr && *experimentComponent != '\0'
                                      ? std::string(experimentComponent) + "/" + experiment
                                      : experiment;
        const std::string directory = text(experimentDir);
        if (directory.find('@') != std::string::npos) {
            // Replaced whether or not the directory can be taken apart. If that fails, the
            // partition keeps the name read above.
            component = kPartitionLinks;
            partitionLinkName(directory, partition);
        }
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

bool INTEG_simula::partitionLinkName(const std::string& directory, std::string& partition)
{
    const std::size_t first = directory.find('.');
    const std::size_t last = directory.rfind('.');
    // Two different dots are needed; with a single one both searches find the same place.
    if (first == std::string::npos || last <= first) return false;
    const std::string links = directory.substr(first + 1, last - first - 1);
    const std::size_t at = links.rfind('@');
    if (at == std::string::npos) return false;
    std::string library = links.substr(0, at);
    library.erase(std::remove(library.begin(), library.end(), '@'), library.end());
    const std::string rest = links.substr(at + 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos) return false;
    std::string linkPartition = rest.substr(dot + 1);
    const std::size_t cut = linkPartition.find('.');
    // Anything after a further dot is dropped, so PART.v2 becomes PART.
    if (cut != std::string::npos) linkPartition.erase(cut);
    partition = "@" + utf8ToLower(library) + "@" + unescapeUpperCase(rest.substr(0, dot)) + "." +
                unescapeUpperCase(linkPartition);
    return true;
}

std::string INTEG_simula::libsVersion()
{
    return text(libsVersionText);
}

std::string INTEG_simula::programVersion()
{
    return text(programmeVersionText);
}
