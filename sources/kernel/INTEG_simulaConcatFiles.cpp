// CONCAT_VAR_FILES: variable files saved one per operating point pasted into one "results"
// document, each as a named point.
#include <string>

#include "core/EVector.h"
#include "core/TKI_files.h"
#include "core/TKI_manager.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_stringUtils.h"
#include "integrators/INTEG_eventSupport.h"
#include "kernel/INTEG_simula.h"
#include "xml/TKI_xmlEntityTable.h"

namespace {

// Builds the whole XML document in memory and opens the output only once all the inputs have been
// read, so an unreadable input leaves the output untouched. Refused arguments and unreadable
// inputs are logged, a failed opening goes through runErrReport, and each of these returns false.
const char* const kLogTag = "DBG1";
const int kCannotOpen = 2;
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";
const char* const kSizesDiffer =
    "CONCAT_VAR_FILES() function: error different size between file names and point names\n";
const char* const kNoFiles = "CONCAT_VAR_FILES() function: file names vector is empty\n";
const char* const kNoOutput = "CONCAT_VAR_FILES() function: output file is empty\n";
const char* const kCannotRead = "CONCAT_VAR_FILES() function: error reading file: ";

std::size_t sizeOf(const EVectorString* names)
{
    // A null vector counts as empty, so two null arguments have equal sizes and are refused as
    // having no files.
    return names != nullptr ? names->elements.size() : 0;
}

void endLine(std::string& text)
{
    // Adds a newline only where one is lacking, so the closing tag that follows starts its own
    // line whether or not the pasted text ended with one.
    if (text.empty() || text.back() != '\n') text += '\n';
}

}  // namespace

bool INTEG_simula::CONCAT_VAR_FILES(EVectorString* files, EVectorString* points,
                                    const std::string& output)
{
    try {
        const std::size_t count = sizeOf(files);
        // The first failing test chooses the message: 3 files with 2 points report the sizes, even
        // if the output is empty too. Past this point the count is above zero and equal for both,
        // so neither pointer is null and one index serves both vectors.
        const char* refusal = count != sizeOf(points) ? kSizesDiffer
                              : count == 0            ? kNoFiles
                              : output.empty()        ? kNoOutput
                                                      : nullptr;
        if (refusal != nullptr) {
            logLine(kLogTag, refusal);
            return false;
        }
        std::string document = std::string(kDeclaration) + "\n<results version=\"1.0\">\n";
        for (std::size_t i = 0; i < count; ++i) {
            // A point name is an attribute value: its markup characters are escaped, so that any
            // name gives a well-formed document. The files are pasted as they stand.
            document += "<point name=\"" + escapeXmlMarkup(points->elements[i]) + "\">";
            const std::string& file = files->elements[i];
            const std::string path = expandFilePath(file);
            std::string contents;
            if (file.empty() || !readFileToString(path, contents)) {
                logLine(kLogTag, kCannotRead + path + "\n");
                return false;
            }
            // XML allows a declaration only at the very start of a document, so the one inside a
            // pasted file has to go.
            document += replaceAllSubstrings(contents, kDeclaration, "", 0);
            endLine(document);
            document += "</point>\n";
        }
        endLine(document);
        document += "</results>\n";

        TKI_manager* writer = manager();
        const std::string path = expandFilePath(expandPathWithExtension(writer, output.c_str(), ".xml"));
        if (writer == nullptr || !writer->errors_initCout(path.c_str(), true)) {
            // The report names the output as the caller gave it, not the expanded path.
            runErrReport(kCannotOpen, output.c_str());
            return false;
        }
        {
            // Closed however the writing ends.
            struct t_closeAtEnd {
                TKI_manager* writer;
                // Runs at the end of the inner block, before the success message is logged, and
                // also when writeStateLine throws; the outer catch then turns the exception into
                // false.
                ~t_closeAtEnd() { writer->errors_closeCout(); }
            } closer{writer};
            writeStateLine(writer, document + "\n");
        }
        logLine(kLogTag, "Generated file: " + path + "\n");
        return true;
    } catch (...) {
        return false;
    }
}
