#pragma once
// The supplier configuration of a deck ("DeckSupplierConfig"): its kind and identity, the deck
// variables with their visibility, and the settings of every way the deck can be hosted (OPC UA
// port, web service and web application, SAE AS4191 mapping, MPI, OPC DA, FMI switches and
// simulation settings). readDeckSupplierConfig (TKI_deckSupplierConfig.h) fills it.
//
// Rules a caller must know:
// - Every table compares its keys byte by byte. vars, as4191Mapping and opcda.vars keep the
//   first entry inserted under a key; simulationSettings keeps the last value of a name.
// - A load does not clear the record: texts and platforms are replaced, other lists grow, keys
//   already present keep their entries.
// - varsByIndex points into vars of the same record; a copy points into its own vars.
// - password, authUser and authPassword are secrets of the supplier: they are kept for the
//   record's life only, never written out, and overwritten when the record goes.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "deckfiles/TKI_deckVar.h"

struct TKI_deckOpcdaVar {
    std::string id;
    std::string idOpc;
    std::string type;
    std::string access;
    std::string euLow;
    std::string euHigh;
};

struct TKI_deckOpcdaInfo {
    std::string copyredist;
    std::string registration;
    std::string description;
    std::string name;
    std::string clsid;
    std::string progid;
    std::string version;
    std::string secondscint;
    std::string startsim;
    std::string cint;
    std::string tstop;
    std::map<std::string, TKI_deckOpcdaVar> vars;  // by OPC DA variable id
};

// One SAE AS4191 table slot of a deck variable.
struct TKI_deckMappingItem {
    std::string var;   // deck variable name
    std::string cvar;  // table name
    int cpos = 0;      // zero-based position (the file gives it one-based)
    bool isinteger = false;
};

struct TKI_deckMpiParameter {
    std::string id;
    std::string mode;
    std::string submode;
    std::vector<std::pair<std::string, std::string>> features;  // (feature id, value)
};

struct TKI_deckWebInput {
    bool enabled = true;
    std::string id;
    std::string value;
    std::string type = "input";
};

struct TKI_deckWebPlot {
    bool enabled = true;
    std::string id;
    std::string type = "line";
    std::string dataset;
    std::string title;
    std::string filterAxisX;
    std::string filterAxisY;
    std::string typeScaleAxisY = "linear";
    bool stackedAxisX = false;
    bool stackedAxisY = false;
    std::string filterAxisYLines;
    std::string svgFilepath;
    std::string svgScriptFilepath;
    std::string trace1;
    std::string trace2;
    std::string trace3;
    std::string trace4;
};

// The fields of the record, in their order; TKI_deckConfig adds what copies and the secrets need.
struct TKI_deckConfigData {
    std::string type;  // deck kind ("deck_exegui", "deck_opcua", ...); "deck_unknown" when unreadable
    std::string mode;
    std::string usert;
    std::string usecardpackbinary;
    std::string usecardpackfile;
    std::string uselog;          // "yes": the deck's log switches are on
    std::string showcalcsuffix;  // "yes": calculation labels carry their suffix
    std::string enableInputDerivatives;
    std::string enableOutputDerivatives;
    std::vector<std::string> platforms;  // lower case
    std::string supplier;
    std::string customer;
    std::string subject;
    std::string password;  // secret
    std::string version;   // the deck's own version, not the file's
    std::string swmode;
    std::string description;
    std::string help;
    std::vector<std::string> filepaths;
    std::vector<std::string> fileswithfolder;
    std::vector<std::string> folders;
    std::map<std::string, TKI_deckVar> vars;  // the deck variables by name
    std::vector<TKI_deckVar*> varsByIndex;    // entries of vars, filled by the model layer
    std::map<std::string, TKI_deckMappingItem> as4191Mapping;  // by deck variable name
    std::map<std::string, std::string> simulationSettings;
    std::string mpiInputsEnabled;  // "yes" or "no"
    std::vector<std::string> mpiOutputs;
    std::vector<std::pair<std::string, std::string>> mpiInputs;  // (name, value)
    std::vector<TKI_deckMpiParameter> mpiParameters;
    TKI_deckOpcdaInfo opcda;
    std::string opcuaport;
    std::string webservicePort;
    std::string webserviceTitle;
    std::string webappPort;
    std::string webappTitle;
    std::string authRequired;
    std::string authUser;      // secret
    std::string authPassword;  // secret
    std::string genTable;
    std::vector<TKI_deckWebInput> webappInputs;
    std::vector<TKI_deckWebPlot> webappPlots;
    std::string useexegui;
    std::string useexenogui;
    std::string usefortran;
    std::string usecpp;
    std::string usefmi;
    std::string useexcel;
    std::string useopcua;
};

struct TKI_deckConfig : TKI_deckConfigData {
    TKI_deckConfig() = default;
    TKI_deckConfig(const TKI_deckConfig& other);
    TKI_deckConfig(TKI_deckConfig&& other) noexcept;
    TKI_deckConfig& operator=(const TKI_deckConfig& other);
    TKI_deckConfig& operator=(TKI_deckConfig&& other) noexcept;
    ~TKI_deckConfig();

private:
    // Overwrites the three secrets and empties them.
    void wipeSecrets() noexcept;
    // Points varsByIndex at this record's own entries of the names `source` points at.
    void rebindVarsByIndex(const TKI_deckConfig& source);
};
