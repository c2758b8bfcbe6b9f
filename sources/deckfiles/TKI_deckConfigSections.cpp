/*
 * Walks the children of a deck configuration's root element and stores what they hold in a
 * TKI_deckConfig, steered by a layout record that says which sections, elements and attributes to
 * expect. readDeckConfigSections makes a short-lived SectionReader; readRoot hands each child to
 * readSection, which picks a reader by element name. The readers share the layout, the record and
 * the error text, and a false from one of them stops the whole walk. Nothing is rolled back then:
 * what earlier elements stored stays in the record. Unknown elements are passed over in most
 * sections, while MPI sections and strict lists refuse them.
 */
#include "deckfiles/TKI_deckConfigSections.h"

#include <climits>

#include "core/TKI_numberText.h"
#include "core/TKI_stringUtils.h"
#include "core/TKI_utf8.h"
#include "core/TKI_varNames.h"
#include "deckfiles/TKI_deckCardpack.h"
#include "deckfiles/TKI_deckXmlLists.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlSettings.h"

namespace {

using Text = std::string TKI_deckConfigData::*;

// Reads the required attributes named into the texts given, in order; false at the first missing.
bool readRequired(TKI_xmlNode* node, std::initializer_list<std::pair<const char*, std::string*>> attributes,
                  std::string& errors)
{
    // Texts ahead of the missing attribute are already filled when this returns false, so callers
    // read into a local record and drop it on failure. The final true marks the attribute as
    // required.
    for (const auto& attribute : attributes)
        if (!node->attributeCheck(attribute.first, *attribute.second, errors, true)) return false;
    return true;
}

// Sections may come in any order and may repeat: a repeated single value replaces the earlier one,
// lists grow, and keyed tables keep the first entry of a key.
class SectionReader {
public:
    SectionReader(const TKI_deckConfigLayout& layout, TKI_deckConfig& config, std::string& errors)
        : layout_(layout), config_(config), errors_(errors)
    {
    }

    bool readRoot(TKI_xmlNode* root)
    {
        // The end of the children is a node that answers isNull(), not a null pointer, which is
        // why this loop and those below call isNull() without testing the pointer first.
        for (TKI_xmlNode* section = root->firstChild(); !section->isNull(); section = section->nextSiblingElement())
            if (!readSection(section)) return false;
        return true;
    }

private:
    bool readSection(TKI_xmlNode* section)
    {
        const std::string& name = section->nodeName();
        const bool specific = layout_.specificSections;
        if (name == "data") return readData(section);
        if (name == "info") return readInfo(section);
        // A section that the layout switches off matches none of the later names either, so it
        // reaches the end of this method and is passed over without a message.
        if (name == "simulation_settings" && layout_.simulationSettings) return readSimulationSettings(section);
        if (name == "mapping" && layout_.rootMapping) return readMapping(section);
        if (name == "mpi" && layout_.rootMpi) return readMpi(section);
        // "data" and "info" count in every layout; the names below count only in layouts with
        // specific sections.
        if (!specific) return true;
        // Both executables' sections fill the same field, so the later showcalcsuffix in the file
        // is the one kept.
        if ((name == "specific_deck_exenogui" || name == "specific_deck_exegui") && layout_.from5(3))
            return readValues(section, {{"showcalcsuffix", &TKI_deckConfigData::showcalcsuffix}});
        if (name == "specific_fmi" && layout_.from5(7))
            return readValues(section, {{"enableInputDerivatives", &TKI_deckConfigData::enableInputDerivatives},
                                        {"enableOutputDerivatives", &TKI_deckConfigData::enableOutputDerivatives}});
        // The info section can fill opcuaport too when the layout has infoOpcuaport; whichever
        // element comes later in the file wins.
        if (name == "specific_opcua") return readValues(section, {{"opcuaport", &TKI_deckConfigData::opcuaport}});
        if (name == "specific_webservice")
            return readValues(section, {{"port", &TKI_deckConfigData::webservicePort},
                                        {"title", &TKI_deckConfigData::webserviceTitle}});
        if (name == "specific_webapplication") return readWebApplication(section);
        // Here the mapping is one level deeper than a root mapping, but the same reader fills the
        // same table, so several mappings add up.
        if (name == "specific_saeas4191") {
            for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement())
                if (c->nodeName() == "mapping" && !readMapping(c)) return false;
            return true;
        }
        if (name == "specific_mpi") return readMpi(section);
        if (name == "specific_opcda") return readOpcda(section);
        return true;
    }

    // --- single-value elements: the value in the element's "id" ----------------------------

    // The element's "id" into the text; an element without one empties it unless it is required.
    bool readValue(TKI_xmlNode* element, std::string& text, bool required = false)
    {
        // The new value goes into a local first so that the old one can be overwritten before it
        // is replaced; assigning straight to the text could leave the tail of a longer secret in
        // its buffer. The replacement happens on failure too, so a missing required "id" empties
        // the field as well as stopping the load.
        std::string value;
        const bool ok = element->attributeCheck("id", value, errors_, required);
        wipeDecryptedText(text);  // the earlier value may be one of the secrets
        text.swap(value);
        return ok;
    }

    // Pairs an element name with a member pointer, which is bound to config_ only when such an
    // element is met. This lets a section be described as a short table instead of a chain of
    // tests.
    struct ValueElement {
        const char* element;
        Text field;
    };

    // The children of a section of single-value elements; others are passed over.
    bool readValues(TKI_xmlNode* section, std::initializer_list<ValueElement> elements)
    {
        // Names are compared byte by byte, so an element that differs only in case counts as
        // unknown and leaves its field as it was.
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement())
            for (const ValueElement& e : elements)
                if (c->nodeName() == e.element && !readValue(c, config_.*e.field)) return false;
        return true;
    }

    // --- data --------------------------------------------------------------------------------

    bool readData(TKI_xmlNode* section)
    {
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement())
            if (c->nodeName() == "var" && !readVar(c)) return false;
        return true;
    }

    // Fills a local record and inserts it as the last step, so a var with a missing or unreadable
    // attribute never leaves a half-filled entry in the table.
    bool readVar(TKI_xmlNode* element)
    {
        TKI_deckVar v;
        std::string id, deckin, deckout, idFmi;
        // The chain stops at the first attribute that fails and the later ones are not tried, so
        // the order here decides which failure gets reported.
        if (!readRequired(element,
                          {{"id", &id}, {"type", &v.type}, {"category", &v.category}, {"inputUnits", &v.inputUnits},
                           {"inputCandidates", &v.inputCandidates}, {"inputValue", &v.inputValue},
                           {"deckin", &deckin}, {"deckout", &deckout}},
                          errors_) ||
            !element->attributeCheckBool("control", v.control, errors_, true) ||
            !readRequired(element, {{"controlValues", &v.controlValues}, {"pos", &v.pos}}, errors_))
            return false;
        // In a layout without idFmi the text stays empty and the number below becomes 0.
        if (layout_.idFmi && !element->attributeCheck("idFmi", idFmi, errors_, true)) return false;
        // The name, its copy and the table key all take this form. With canonicalNames, two ids
        // that have the same canonical form are therefore one variable, and the first is kept.
        v.name = layout_.canonicalNames ? canonicalVarName(id, false) : id;
        v.nameCopy = v.name;
        // The current value starts as the input value, still as text.
        v.value = v.inputValue;
        // A word the setter does not know stays as written, its code untouched.
        v.deckIn = deckin;
        v.setDeckIn(deckin.c_str());
        v.deckOut = deckout;
        v.setDeckOut(deckout.c_str());
        v.reservedFlag = false;
        v.reservedText3.clear();
        int number = 0;
        // An idFmi of "12" gives 12, while "-3" or a text that is no number gives 0. Such a value
        // does not fail the load; only a missing attribute does.
        v.idFmi = layout_.idFmi && parseInt(idFmi.c_str(), number) && number >= 0 ? number : 0;
        // The key is copied out before v is moved from, so building the entry does not depend on
        // v.name afterwards. Inserting into a std::map leaves the present entries where they are,
        // so pointers already held in varsByIndex stay valid.
        const std::string key = v.name;
        config_.vars.emplace(key, std::move(v));  // a name held already keeps its first record
        return true;
    }

    // --- info --------------------------------------------------------------------------------

    bool readInfo(TKI_xmlNode* section)
    {
        const TKI_deckConfigLayout& l = layout_;
        // One row per optional single-value element; `present` tells whether the layout has it,
        // and a row switched off is treated like an unknown element. A new element of this kind
        // needs only a row here, whereas lists and required values need a branch in the loop
        // below.
        const struct {
            const char* element;
            Text field;
            bool present;
        } values[] = {
            {"swmode", &TKI_deckConfigData::swmode, true},
            {"useexegui", &TKI_deckConfigData::useexegui, l.infoExeGui},
            {"useexenogui", &TKI_deckConfigData::useexenogui, l.infoExeGui},
            {"usefortran", &TKI_deckConfigData::usefortran, l.infoUseFlags},
            {"usecpp", &TKI_deckConfigData::usecpp, l.infoUseFlags},
            {"usefmi", &TKI_deckConfigData::usefmi, l.infoUseFlags},
            {"useexcel", &TKI_deckConfigData::useexcel, l.infoUseFlags},
            {"useopcua", &TKI_deckConfigData::useopcua, l.infoUseFlags},
            {"type", &TKI_deckConfigData::type, l.infoTypeAndMode},
            {"mode", &TKI_deckConfigData::mode, l.infoTypeAndMode},
            {"usert", &TKI_deckConfigData::usert, true},
            {"usecardpackbinary", &TKI_deckConfigData::usecardpackbinary, true},
            {"usecardpackfile", &TKI_deckConfigData::usecardpackfile, true},
            {"uselog", &TKI_deckConfigData::uselog, l.infoUselog},
            {"opcuaport", &TKI_deckConfigData::opcuaport, l.infoOpcuaport},
            {"description", &TKI_deckConfigData::description, true},
            {"supplier", &TKI_deckConfigData::supplier, true},
            {"customer", &TKI_deckConfigData::customer, true},
            {"subject", &TKI_deckConfigData::subject, true},
            {"password", &TKI_deckConfigData::password, true},
            {"help", &TKI_deckConfigData::help, true},
        };
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            const std::string& name = c->nodeName();
            bool ok = true;
            // The only single value in this section that must have an "id"; the elements of the
            // table are merely emptied without one.
            if (name == "version") {
                ok = readValue(c, config_.version, true);
            } else if (name == "platforms") {
                ok = readPlatforms(c);
            } else if (name == "gentype" && l.infoGentype) {
                // This sets the same two fields as the useexegui and useexenogui elements, so in a
                // layout that reads both forms the later element decides.
                readGentype(c);
            } else if (name == "folders") {
                ok = readIdList(c, "folder", config_.folders);
            } else if (name == "filepaths") {
                ok = readIdList(c, "filepath", config_.filepaths);
            } else if (name == "fileswithfolder" && l.infoFilesWithFolder) {
                ok = readIdList(c, "filewithfolder", config_.fileswithfolder);
            } else {
                // A name that is in no active row leaves ok true, which is how unknown elements
                // are passed over.
                for (const auto& v : values)
                    if (v.present && name == v.element) ok = readValue(c, config_.*v.field);
            }
            if (!ok) return false;
        }
        return true;
    }

    // Splits the comma-separated "id" in lower case: "Win32,LINUX" gives "win32" and "linux".
    bool readPlatforms(TKI_xmlNode* element)
    {
        std::string text;
        if (!element->attributeCheck("id", text, errors_, true)) return false;
        std::string lower = text;
        toLowerCase(text, lower);  // a text that is not UTF-8 stays as written
        // Assigned rather than appended, so a second platforms element replaces the first, unlike
        // folders and filepaths, which grow.
        config_.platforms = splitString(lower, ',', false, false);
        return true;
    }

    // "gui" and "nogui", exactly, choose between the two executables; anything else changes nothing.
    void readGentype(TKI_xmlNode* element)
    {
        // The result of the check is not needed: without an "id" the text stays empty, matches
        // neither word, and both fields keep their values. "gui" gives useexegui "yes" and
        // useexenogui "no"; "nogui" gives the reverse.
        std::string kind;
        element->attributeCheck("id", kind, errors_, false);
        if (kind == "gui" || kind == "nogui") {
            config_.useexegui = kind == "gui" ? "yes" : "no";
            config_.useexenogui = kind == "gui" ? "no" : "yes";
        }
    }

    // The required "id" of every child of the given name; other children are passed over.
    bool readIdList(TKI_xmlNode* element, const char* childName, std::vector<std::string>& list)
    {
        // Ids are appended in file order with duplicates kept, and those read before a failing
        // child remain in the list.
        for (TKI_xmlNode* c = element->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            if (c->nodeName() != childName) continue;
            std::string id;
            if (!c->attributeCheck("id", id, errors_, true)) return false;
            list.push_back(id);
        }
        return true;
    }

    // --- simulation settings and mapping ------------------------------------------------------

    bool readSimulationSettings(TKI_xmlNode* section)
    {
        std::string version;
        if (!section->attributeCheck("version", version, errors_, true)) return false;
        // The version is compared as text, not as a number, so "1" or "1.00" is refused as well.
        if (version != "1.0") {
            errors_ += "Error: " + section->nodeName() + " tag version is not valid.\n";
            return false;
        }
        // A setting without "id" or "value" ends this section only; its message stays.
        readXmlSettings(section, config_.simulationSettings, errors_);
        // Success is returned whatever readXmlSettings reported, so the error text can be
        // non-empty after a good load; judge the outcome by the returned value, not by the text.
        return true;
    }

    // Serves both the root mapping and the one inside specific_saeas4191. Entries are keyed by
    // deck variable, so a second vmap for the same variable is dropped, even if it names another
    // table or position.
    bool readMapping(TKI_xmlNode* section)
    {
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            if (c->nodeName() != "vmap") continue;
            TKI_deckMappingItem item;
            int position = 0;
            if (!readRequired(c, {{"var", &item.var}, {"cvar", &item.cvar}}, errors_) ||
                !c->attributeCheckInt("cpos", position, errors_, true) ||
                !c->attributeCheckBool("isinteger", item.isinteger, errors_, true))
                return false;
            // A cpos of 5 is stored as 4. INT_MIN is kept as it is, because subtracting one from
            // it would overflow a signed int, which is undefined behaviour.
            item.cpos = position > INT_MIN ? position - 1 : position;  // the file counts from one
            const std::string key = item.var;
            config_.as4191Mapping.emplace(key, item);
        }
        return true;
    }

    // --- web application ----------------------------------------------------------------------

    bool readWebApplication(TKI_xmlNode* section)
    {
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            const std::string& name = c->nodeName();
            bool ok = true;
            if (name == "inputs") {
                ok = readWebInputs(c);
            } else if (name == "plots") {
                ok = readWebPlots(c);
            } else if (name == "gen_table") {
                // In a layout without this element ok stays true, so a gen_table found there is
                // passed over and the field is left alone.
                if (layout_.from5(6)) ok = readValue(c, config_.genTable);
            } else {
                // The user and password rows write to secret fields, so they must keep going
                // through readValue, which overwrites the earlier text.
                const ValueElement values[] = {{"port", &TKI_deckConfigData::webappPort},
                                               {"title", &TKI_deckConfigData::webappTitle},
                                               {"auth_required", &TKI_deckConfigData::authRequired},
                                               {"auth_user", &TKI_deckConfigData::authUser},
                                               {"auth_password", &TKI_deckConfigData::authPassword}};
                for (const ValueElement& v : values)
                    if (name == v.element) ok = readValue(c, config_.*v.field);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool readWebInputs(TKI_xmlNode* list)
    {
        return forEachChild(list, "input", [&](TKI_xmlNode* c) {
            TKI_deckWebInput input;
            // "type" is demanded only where the layout has it; elsewhere the input keeps the
            // default "input" from its struct.
            if (!readRequired(c, {{"id", &input.id}, {"value", &input.value}}, errors_) ||
                (layout_.from5(4) && !c->attributeCheck("type", input.type, errors_, true)) ||
                !c->attributeCheckBool("enabled", input.enabled, errors_, true))
                return false;
            // Reached only when every attribute was read, so the list holds complete inputs, in
            // file order and with repeated ids kept.
            config_.webappInputs.push_back(input);
            return true;
        });
    }

    bool readWebPlots(TKI_xmlNode* list)
    {
        return forEachChild(list, "plot", [&](TKI_xmlNode* c) {
            TKI_deckWebPlot plot;
            if (!readPlot(c, plot)) return false;
            config_.webappPlots.push_back(plot);
            return true;
        });
    }

    // Attributes that the layout lacks are not asked for, and the plot then keeps the struct's
    // defaults, such as type "line" and scale "linear".
    bool readPlot(TKI_xmlNode* c, TKI_deckWebPlot& plot)
    {
        if (!c->attributeCheck("id", plot.id, errors_, true)) return false;
        // The type has to be read before the blocks below, since it selects the further attributes
        // that are required.
        if (layout_.from5(5) && !c->attributeCheck("type", plot.type, errors_, true)) return false;
        if (layout_.from5(7) && !c->attributeCheck("dataset", plot.dataset, errors_, true)) return false;
        if (!readRequired(c, {{"title", &plot.title}, {"filterAxisX", &plot.filterAxisX}, {"filterAxisY", &plot.filterAxisY}},
                          errors_))
            return false;
        // A "line" plot must give its scale here, and a "bar" plot its two stacking flags and
        // filterAxisYLines. A type with another name needs none of these, so an unknown type is
        // accepted and stored as written.
        if (layout_.from5(5)) {
            if (plot.type == "line" && !c->attributeCheck("typeScaleAxisY", plot.typeScaleAxisY, errors_, true))
                return false;
            if (plot.type == "bar" &&
                (!c->attributeCheckBool("stackedAxisX", plot.stackedAxisX, errors_, true) ||
                 !c->attributeCheckBool("stackedAxisY", plot.stackedAxisY, errors_, true) ||
                 !c->attributeCheck("filterAxisYLines", plot.filterAxisYLines, errors_, true)))
                return false;
        }
        // Likewise, "svg" needs both file paths and "scatter3d" all four traces, while other types
        // go straight on to "enabled".
        if (layout_.from5(7)) {
            if (plot.type == "svg" &&
                !readRequired(c, {{"svgFilepath", &plot.svgFilepath}, {"svgScriptFilepath", &plot.svgScriptFilepath}},
                              errors_))
                return false;
            if (plot.type == "scatter3d" &&
                !readRequired(c, {{"trace1", &plot.trace1}, {"trace2", &plot.trace2}, {"trace3", &plot.trace3},
                                  {"trace4", &plot.trace4}},
                              errors_))
                return false;
        }
        // Required for every plot whatever its type or layout, so its result is the result of the
        // whole plot.
        return c->attributeCheckBool("enabled", plot.enabled, errors_, true);
    }

    // --- MPI ---------------------------------------------------------------------------------

    bool readMpi(TKI_xmlNode* section)
    {
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            const std::string& name = c->nodeName();
            // Starts as false, unlike in the other sections, so that an unknown child fails the
            // load once its message is added. A section without children is accepted.
            bool ok = false;
            if (name == "outputs") {
                ok = readMpiOutputs(c);
            } else if (name == "inputs") {
                ok = readMpiInputs(c);
            } else if (name == "parameters") {
                ok = readMpiParameters(c);
            } else {
                errors_ += deckTagNotCorrect(name);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool readMpiOutputs(TKI_xmlNode* list)
    {
        return forEachChild(list, "var", [&](TKI_xmlNode* c) {
            std::string id;
            if (!c->attributeCheck("id", id, errors_, true)) return false;
            config_.mpiOutputs.push_back(id);
            return true;
        });
    }

    bool readMpiInputs(TKI_xmlNode* list)
    {
        // The switch is required and is stored as the words "yes" or "no", the form the record
        // uses. The inputs are read and kept even when it is off, so users of mpiInputs must look
        // at mpiInputsEnabled as well.
        bool enabled = false;
        if (!list->attributeCheckBool("enabled", enabled, errors_, true)) return false;
        config_.mpiInputsEnabled = enabled ? "yes" : "no";
        return forEachChild(list, "var", [&](TKI_xmlNode* c) {
            std::string id, value;
            if (!readRequired(c, {{"id", &id}, {"value", &value}}, errors_)) return false;
            config_.mpiInputs.emplace_back(id, value);
            return true;
        });
    }

    // The features are gathered into the local parameter before it is added to the record, so one
    // bad feature drops its whole parameter while the parameters before it stay.
    bool readMpiParameters(TKI_xmlNode* list)
    {
        return forEachChild(list, "parameter", [&](TKI_xmlNode* c) {
            TKI_deckMpiParameter parameter;
            if (!readRequired(c, {{"id", &parameter.id}, {"mode", &parameter.mode}, {"submode", &parameter.submode}},
                              errors_) ||
                !forEachChild(c, "feature", [&](TKI_xmlNode* f) {
                    std::string id, value;
                    if (!readRequired(f, {{"id", &id}, {"value", &value}}, errors_)) return false;
                    parameter.features.emplace_back(id, value);
                    return true;
                }))
                return false;
            config_.mpiParameters.push_back(parameter);
            return true;
        });
    }

    // --- OPC DA ------------------------------------------------------------------------------

    bool readOpcda(TKI_xmlNode* section)
    {
        TKI_deckOpcdaInfo& o = config_.opcda;
        // The rows point straight at the strings: these fields belong to the nested opcda record,
        // which the member pointers of ValueElement, made for TKI_deckConfigData, cannot reach.
        const struct {
            const char* element;
            std::string* field;
        } values[] = {{"name", &o.name},
                      {"progid", &o.progid},
                      {"clsid", &o.clsid},
                      {"version", &o.version},
                      {"description", &o.description},
                      {"secondscint", &o.secondscint},
                      {"startsim", &o.startsim},
                      {"cint", &o.cint},
                      {"tstop", &o.tstop},
                      {"registration", &o.registration},
                      {"copyredist", &o.copyredist}};
        for (TKI_xmlNode* c = section->firstChild(); !c->isNull(); c = c->nextSiblingElement()) {
            bool ok = true;
            if (c->nodeName() == "vars") {
                ok = readOpcdaVars(c);
            } else {
                // These values are all optional, and an element found in no row is passed over;
                // only the children of "vars" have required attributes.
                for (const auto& v : values)
                    if (c->nodeName() == v.element) ok = readValue(c, *v.field);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool readOpcdaVars(TKI_xmlNode* list)
    {
        return forEachChild(list, "var", [&](TKI_xmlNode* c) {
            TKI_deckOpcdaVar v;
            if (!readRequired(c, {{"id", &v.id}, {"idOpc", &v.idOpc}, {"access", &v.access}, {"type", &v.type},
                                  {"euLow", &v.euLow}, {"euHigh", &v.euHigh}},
                              errors_))
                return false;
            // Keyed by "id", not by "idOpc": a second var with the same id is dropped, while two
            // ids may share one idOpc.
            const std::string key = v.id;
            config_.opcda.vars.emplace(key, v);
            return true;
        });
    }

    // The children of a list section, which must all have the given name.
    template <class Visit>
    bool forEachChild(TKI_xmlNode* list, const char* childName, Visit visit)
    {
        // The web, MPI and OPC DA lists all come through here and so treat a wrongly named child
        // alike, whereas readIdList skips such children.
        return forEachListChild(list, childName, TKI_deckTagNamed::child, errors_, visit);
    }

    // References, not copies: the readers write directly into the caller's record and error text,
    // and all three objects must outlive the reader.
    const TKI_deckConfigLayout& layout_;
    TKI_deckConfig& config_;
    std::string& errors_;
};

}  // namespace

bool readDeckConfigSections(TKI_xmlNode* root, const TKI_deckConfigLayout& layout, TKI_deckConfig& config,
                            std::string& errors)
{
    // The temporary reader lives until the end of this statement, which covers the whole walk. A
    // root without children gives true and leaves the record as it was.
    return SectionReader(layout, config, errors).readRoot(root);
}
