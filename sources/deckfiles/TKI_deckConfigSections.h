#pragma once
// The section readers behind the supplier configuration readers (TKI_deckSupplierConfig.h), one
// set for every file version; what a version has is told by its TKI_deckConfigLayout.
#include <string>

#include "deckfiles/TKI_deckConfig.h"

class TKI_xmlNode;

// What one file version holds, beside the sections every version has ("data", "info").
struct TKI_deckConfigLayout {
    int major = 0;  // the file's version numbers, for the gates of the 5.x sections and attributes
    int minor = 0;
    bool canonicalNames = false;        // variable ids rewritten to the canonical name form
    bool idFmi = false;                 // variables carry "idFmi"
    bool infoGentype = false;           // info "gentype"
    bool infoUseFlags = false;          // info "usefortran", "usecpp", "usefmi", "useexcel", "useopcua"
    bool infoExeGui = false;            // info "useexegui", "useexenogui"
    bool infoTypeAndMode = false;       // info "type", "mode"
    bool infoUselog = false;            // info "uselog"
    bool infoOpcuaport = false;         // info "opcuaport"
    bool infoFilesWithFolder = false;   // info "fileswithfolder"
    bool rootMapping = false;           // "mapping" under the root
    bool simulationSettings = false;    // "simulation_settings"
    bool rootMpi = false;               // "mpi" under the root
    bool specificSections = false;      // the "specific_..." sections

    // A section or attribute that the 5.x layouts have from 5.n on.
    bool from5(int n) const { return major > 5 || (major == 5 && minor >= n); }
};

// Walks the root's children and reads the sections the layout has; false at the first failure.
bool readDeckConfigSections(TKI_xmlNode* root, const TKI_deckConfigLayout& layout, TKI_deckConfig& config,
                            std::string& errors);
