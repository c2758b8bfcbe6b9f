/*
 * Turns a deck's shared data file into constants and interpolation tables, checking the shape on
 * the way. readDeckData has the file split into sections and walks them in file order, which
 * becomes the order of the constants and tables in the result. Constants are read in place, while
 * each table section goes to readTable, which collects its lines first and checks them against the
 * axes afterwards. Each broken rule throws GEN_error with the place in the file, so a caller gets
 * a complete result or none.
 */
#include "GEN_deckData.h"

#include "GEN_text.h"

namespace {

std::vector<double> numbersAfter(const GEN_line& line, std::size_t first, const std::string& where)
{
    std::vector<double> numbers;
    for (std::size_t k = first; k < line.fields.size(); ++k)
        numbers.push_back(fieldReal(line.fields[k], where, "a table value"));
    return numbers;
}

void checkAscending(const std::vector<double>& axis, const std::string& where, const std::string& name)
{
    if (axis.size() < 2) throw GEN_error(where + "axis " + name + " needs at least two values");
    // Written as a negated comparison so that equal neighbours fail as well, and so would a NaN: 0
    // 1 1 is refused at k = 2.
    for (std::size_t k = 1; k < axis.size(); ++k)
        if (!(axis[k] > axis[k - 1])) throw GEN_error(where + "axis " + name + " is not ascending");
}

GEN_dataTable readTable(const GEN_sectionedFile& file, const GEN_section& section)
{
    GEN_dataTable table;
    table.name = section.head[1];
    std::vector<std::vector<double>> rows;
    for (const GEN_line& line : section.lines) {
        const std::string where = file.where(line.number);
        const std::string& kind = line.fields[0].text;
        if ((kind == "x" || kind == "y") && line.fields.size() >= 2) {
            std::vector<double>& axis = kind == "x" ? table.x : table.y;
            // An empty axis means not given yet. That works because checkAscending refuses an axis
            // of fewer than two values, so an accepted one is never empty.
            if (!axis.empty()) throw GEN_error(where + "axis " + kind + " given twice");
            (kind == "x" ? table.xName : table.yName) = line.fields[1].text;
            axis = numbersAfter(line, 2, where);
            checkAscending(axis, where, line.fields[1].text);
        } else if (kind == "v") {
            // Rows are only collected here and measured after the loop, so v lines may stand
            // before the axis lines.
            rows.push_back(numbersAfter(line, 1, where));
        } else {
            throw GEN_error(where + "a table line starts with x, y or v");
        }
    }
    const std::string where = file.where(section.number);
    if (table.x.empty()) throw GEN_error(where + "table " + table.name + " has no x axis");
    // With three x values and two y values the table needs 3 v lines of 2 numbers; without a y
    // axis it needs one line of 3.
    const std::size_t rowCount = table.twoDimensional() ? table.x.size() : 1;
    const std::size_t rowLength = table.twoDimensional() ? table.y.size() : table.x.size();
    if (rows.size() != rowCount)
        throw GEN_error(where + "table " + table.name + " needs " + std::to_string(rowCount) + " v lines, has " +
                        std::to_string(rows.size()));
    for (const std::vector<double>& row : rows) {
        if (row.size() != rowLength)
            throw GEN_error(where + "table " + table.name + ": every v line needs " + std::to_string(rowLength) +
                            " values");
        // Rows are joined end to end, so in a 3 by 2 table the value for x[i], y[j] lands at i * 2
        // + j.
        table.values.insert(table.values.end(), row.begin(), row.end());
    }
    return table;
}

}  // namespace

GEN_deckData readDeckData(const std::string& path)
{
    const GEN_sectionedFile file = readSectionedFile(path);
    GEN_deckData data;
    data.path = path;
    for (const GEN_section& section : file.sections) {
        const std::string where = file.where(section.number);
        if (section.head.size() == 1 && section.head[0] == "constants") {
            for (const GEN_line& line : section.lines) {
                const std::string at = file.where(line.number);
                if (line.fields.size() != 2) throw GEN_error(at + "a constant line is NAME VALUE");
                GEN_dataConstant constant;
                constant.name = line.fields[0].text;
                constant.text = line.fields[1].text;
                constant.value = fieldReal(line.fields[1], at, "constant " + constant.name);
                // The search covers the constants collected so far, not just this section's, so a
                // name repeated in a second [constants] section is refused too.
                for (const GEN_dataConstant& other : data.constants)
                    if (other.name == constant.name) throw GEN_error(at + "constant " + constant.name + " given twice");
                data.constants.push_back(constant);
            }
        } else if (section.head.size() == 2 && section.head[0] == "table") {
            for (const GEN_dataTable& other : data.tables)
                if (other.name == section.head[1]) throw GEN_error(where + "table " + other.name + " given twice");
            data.tables.push_back(readTable(file, section));
        } else {
            throw GEN_error(where + "unknown section [" + section.head[0] + "]");
        }
    }
    return data;
}
