#pragma once
// A state saved in memory in binary form (format T_MEMORY_BIN, a named binary buffer of the
// model) and its flat byte layout, the FMI binary state that co-simulation masters keep:
//
//   int32 version | ndyn doubles: states | nder doubles: derivatives | nder doubles: saved
//   derivatives | nunkR doubles: real unknowns | nunkI int32: integer unknowns | texts | state
//   lines
//
// little-endian, without padding and without counts: a reader takes the counts of its own model.
// The fixed part F ends after the integer unknowns. Texts and state lines are items of one form:
// a 64-bit length L and L bytes, the text and a terminating NUL. The texts (the model's nunkS
// STRING unknowns, only when it has any) come first, after the item "@STRING_VALUES <nunkS>";
// then each state line, none when the first line is "NULL". Bytes of the earlier form, without
// texts, still read: they leave the model's texts as they are. Serialised as the state of a
// model-exchange FMU instance, the bytes carry the instance's event memory between F and the
// items (deck/INTEG_SlimSimulaHelper.h, t_fmuEventMemory); the layout's description
// "fmi_state_info.xml" lists those bytes as its items of type "event", then the texts' item
// (type "metainfo", id "stringValues") and one item of type "string" per text, whose offset and
// size depend on the texts before it and are given as -1.
//
// Rules a caller must know:
// - The counts used for writing, sizing and reading are always the model's current ones; a
//   record holding fewer values than they ask for writes zeros for the rest.
// - Bytes handed in come from outside and are checked before anything is kept: a count above
//   maxBytes or below F, an item whose length is 0 or reaches past the count, and texts of
//   another number than the model's refuse the bytes with the reason and leave the record as it
//   was. Nothing is read past the count; ten or fewer bytes after the last line are ignored.
#include <cstdint>
#include <string>
#include <vector>

// The model's counts and value vectors (a null vector reads as zeros and takes nothing).
struct t_binaryStateModel {
    std::int32_t ndyn = 0;
    std::int32_t nder = 0;
    std::int32_t nunkR = 0;
    std::int32_t nunkI = 0;
    double* dyn = nullptr;
    double* der = nullptr;
    double* derSaved = nullptr;
    double* unkR = nullptr;
    std::int32_t* unkI = nullptr;
    std::int32_t nunkS = 0;
    std::string* unkS = nullptr;

    // F: 4 + 8 (ndyn + 2 nder + nunkR) + 4 nunkI (negative counts count as 0).
    std::uint64_t fixedSize() const;
};

class MVC_binaryState {
public:
    // The largest byte count a state may have (the record's byte count is a 32-bit integer).
    static constexpr std::uint64_t maxBytes = 2147483647u;
    // The item before the texts: this, a blank and their number.
    static constexpr const char* textsKeyword = "@STRING_VALUES";

    // An empty record: version 1, no values, no lines.
    MVC_binaryState() = default;
    // From the model: version 1, copies of its vectors, the lines and the byte count given.
    MVC_binaryState(const t_binaryStateModel& model, std::vector<std::string> lines,
                    std::uint64_t byteSize = 0);
    // From bytes into `state`: false with the reason, `state` unchanged, when they are refused
    // (see the rules above).
    static bool fromBytes(const void* bytes, std::uint64_t count, const t_binaryStateModel& model,
                          MVC_binaryState& state, std::string& reason);

    // Version 1, the model's vectors and counts, the lines replaced; the byte count stays.
    void assignFromModel(const t_binaryStateModel& model, std::vector<std::string> lines);
    // The record read from the bytes, or (false) unchanged with the reason.
    bool assignFromBytes(const void* bytes, std::uint64_t count, const t_binaryStateModel& model,
                         std::string& reason);

    // F, plus for each text (and their item) and each line its length + 9; no line when there is
    // none or the first is "NULL".
    std::uint64_t serializedSize(const t_binaryStateModel& model) const;
    // Writes serializedSize(model) bytes; the number of lines written.
    int serialize(void* out, const t_binaryStateModel& model) const;
    // The five vectors into the model's (its counts; values the record lacks become 0), and the
    // texts when the record holds them; the number of values and texts copied.
    int copyInto(const t_binaryStateModel& model) const;

    // False for no line and for a first line "NULL".
    bool hasLines() const;

    std::int32_t version = 1;
    std::vector<double> dyn;
    std::vector<double> der;
    std::vector<double> derSaved;
    std::vector<double> unkR;
    std::vector<std::int32_t> unkI;
    // The STRING unknowns; none held (hasTexts false) in bytes of the earlier form.
    std::vector<std::string> unkS;
    bool hasTexts = false;
    std::int32_t ndyn = 0;
    std::int32_t nder = 0;
    std::int32_t nunkR = 0;
    std::int32_t nunkI = 0;
    std::vector<std::string> lines;
    // The byte count the record was read from; 0 when it was built from the model.
    std::uint64_t byteSize = 0;
};
