#pragma once
// The deck reader definition file: a deck's output variables, its input variables with their
// values and parameter definitions in the customer input file's form. XML, root "HPC", version
// 2.0.x. The root may hold only "outputs", "inputs" and "parameters" elements; any other is an
// error (unlike the customer input file, which skips them).
#include <string>
#include <vector>

#include "core/ZELINT_export.h"
#include "deckfiles/TKI_deckFileReader.h"

class TKI_xmlNode;

class ZELINT_API TKI_deckFileHPC : public TKI_deckFileReader {
public:
    TKI_deckFileHPC();
    ~TKI_deckFileHPC() override;
    TKI_deckFileHPC(const TKI_deckFileHPC& other);
    TKI_deckFileHPC& operator=(const TKI_deckFileHPC& other);

    // Reads the file (see TKI_deckFileReader for repeated reads) and appends its content to the
    // record: the output variables one per id in id order, inputs and parameters in document
    // order. The record is untouched on failure.
    bool loadConfiguration(const std::string& path, std::string& errors, TKI_deckConfigHPC& config);

    std::vector<TKI_deckInputItem> inputs;
    std::vector<TKI_deckParameterItem> parameters;

protected:
    bool read(const std::string& path, std::string& errors);
    bool readTop_2_0(TKI_xmlNode* root, std::string& errors);
};
