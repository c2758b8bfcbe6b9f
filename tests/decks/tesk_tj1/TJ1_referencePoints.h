/*
 * Parses a comma-separated results table into text maps that the turbojet host tests look up by
 * case and column, converting the numbers themselves.
 */
#pragma once
// The reference computation's TJ1 steady points (decks/reference/results/tj1_steady.csv): per
// case the row of its final pass, by column name.
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

inline std::map<std::string, std::map<std::string, std::string>> tj1ReferenceSteadyPoints()
{
    std::ifstream file(DECKS_SOURCE_DIR "/reference/results/tj1_steady.csv");
    // Quotes get no special treatment, and an empty last field is dropped: "a,b," gives two
    // fields.
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
        return fields;
    };
    std::string line;
    std::getline(file, line);
    const std::vector<std::string> columns = split(line);
    std::map<std::string, std::map<std::string, std::string>> points;
    while (std::getline(file, line)) {
        const std::vector<std::string> fields = split(line);
        std::map<std::string, std::string> row;
        // The double bound lets a short row simply lack its last columns.
        for (std::size_t c = 0; c < columns.size() && c < fields.size(); ++c) row[columns[c]] = fields[c];
        // A missing "final" reads as empty, so blank lines are skipped; a repeated case keeps its
        // last final row.
        if (row["final"] == "1") points[row["case"]] = row;
    }
    return points;
}
