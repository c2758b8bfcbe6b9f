#pragma once
// Text tokenizer for model code: reads a file (PARSER_FILE) or a text held in memory
// (PARSER_STRING) field by field, line by line or number by number, and answers positions,
// sizes and line/column look-ups. Nothing is thrown or printed: every operation answers with its
// result. Without a text every operation gives false, 0 or an empty text; a null text output
// gives false or 0 at once.
//
// The object owns its input stream; setting a new text or destroying the object destroys it.
// Reading never sets the fail flag for running into the end of the text (only the end-of-file
// flag), so `seek` still works afterwards. A failed number or word extraction leaves the stream
// failed, as the standard extraction does, until `str`, `nlines`, `getLineColumn` or a new text
// clears it.
#include "core/ZELINT_export.h"
#include "kernel/INTEG_functions.h"

#include <istream>
#include <memory>
#include <string>

class INTEG_topClass;

class ZELINT_API PARSER_STREAM : public INTEG_functions {
public:
    explicit PARSER_STREAM(INTEG_topClass* mainModel);
    virtual ~PARSER_STREAM();

    // The object owns its stream: it cannot be copied.
    PARSER_STREAM(const PARSER_STREAM&) = delete;
    PARSER_STREAM& operator=(const PARSER_STREAM&) = delete;

    // Destroys the input; there is no text afterwards.
    void clean();

    // The next field: leading blanks, line feeds and carriage returns are skipped (tabs are
    // not); the field ends at a carriage return, a line feed, the first character of
    // `separator` or the end of the text, that character being consumed; trailing blanks are
    // removed. Only the first character of `separator` counts (an empty one: no separator).
    // True whenever there is a text, also at its end (the field is then empty).
    bool getField(std::string* field, const std::string& separator);
    // The rest of the current line without its line end (carriage returns are dropped); true
    // when a line feed ended it, false when the end of the text did.
    bool getLine(std::string* line);
    // The next white-space-delimited word.
    bool getString(std::string* word);
    // An integer (0 first).
    bool getInteger(int& value);
    // A real with '.' as decimal point (0.0 first).
    bool getReal(double& value);
    // An integer stored as it is read (1 first): booleans are written as integers.
    bool getBoolean(int& value);
    // Takes `count` fields; false for a negative count.
    bool skipTokens(int count, const std::string& separator);
    // Up to `count` bytes from the reading position; the number of bytes read.
    int read(std::string* text, int count);

    // The whole text, the reading position unchanged (state flags cleared).
    std::string str();
    // The text's length in bytes, the reading position unchanged.
    long long size();
    // The reading position in bytes; -1 without a text.
    long long position();
    // Moves the reading position: origin 1 from the current position, 2 from the end, any other
    // value from the start. True when the stream is neither failed nor bad afterwards.
    bool seek(long long offset, int origin);
    // True when a read has run into the end of the text.
    bool is_end();
    // The number of lines of the whole text: its line feeds plus one.
    int nlines();
    // The 1-based line and column of the 1-based byte `position` (a line's line feed belongs to
    // it); then the reading position moves to byte offset `position`. Line and column are 1
    // for a position below 1; false without a text.
    bool getLineColumn(long long position, int& line, int& column);

protected:
    // Makes `input` the text being read (null for none), destroying the previous one.
    void setInput(std::unique_ptr<std::istream> input);

    std::unique_ptr<std::istream> m_input;
};

class ZELINT_API PARSER_FILE : public PARSER_STREAM {
public:
    // The argument is not used: the object starts without a main model. Link it with
    // setMainModelPtr where names should be resolved through the model.
    explicit PARSER_FILE(void* mainModel);
    ~PARSER_FILE() override;

    // Opens the file named (after expandFilePath) for reading. False for an empty name (nothing
    // changes) and when the file cannot be opened (there is no text afterwards).
    bool open(const std::string& fileName);
    // The name given to the last successful open, as it was given.
    std::string fileName() const;

private:
    std::string m_fileName;
};

class ZELINT_API PARSER_STRING : public PARSER_STREAM {
public:
    // The argument is not used: the object starts without a main model.
    explicit PARSER_STRING(void* mainModel);
    ~PARSER_STRING() override;

    // Reads from a copy of `text` from now on; false only when memory runs out.
    bool set(const std::string& text);
};
