#pragma once
// What the table readers share, whatever the file kind: the whole-axis order check, the direction
// of an axis, the check of a count against what a stream can still hold, and the loud reading of
// a real (a '.' left over prints the decimal-separator message).
#include <istream>
#include <string>
#include <vector>

#include "core/TKI_timing.h"

class INTEG_table;

// True at once when the table's m_orderedAxesRead is clear. Otherwise the nodes must run in
// strict order: equal first two nodes fail, else `ascending` becomes whether the second is above
// the first (a comparison with NaN reads descending), and each later node must go on in that
// direction (comparisons with NaN pass). A failure is reported through the table's top class as
// 663 with the axis number, the file name, "<not-available>" and the two nodes; false. Fewer than
// two nodes pass and leave the flag alone.
bool checkAxisOrder(INTEG_table& table, const std::vector<double>& nodes,
                    const std::string& fileName, int axis, bool& ascending);

// The order rule of one node of an axis, at ordinal i (from 1): from i = 2 on a node that is not
// beyond its previous node in the axis's direction breaks it. At i = 2 that is an equal node;
// otherwise `ascending` becomes whether the axis rises there (a comparison with NaN reads
// descending). Later comparisons with NaN keep the order.
bool nodeKeepsOrder(int i, double node, double previous, bool& ascending);

// The 663 report of a node out of order, through the table's top class: axis number, name, line
// text, the node and its previous node.
void reportAxisOrder(INTEG_table& table, int axis, const std::string& name, const std::string& line,
                     double node, double previous);

// `ascending` becomes whether the first node that differs from the first one lies above it; left
// alone when there is none. Every reader sets the direction flags so, whatever the order check.
void setAxisDirection(const std::vector<double>& nodes, bool& ascending);

// The number of characters the stream still holds; -1 when it cannot tell (it cannot seek).
// The stream's position and state are kept.
long long streamCharactersLeft(std::istream& stream);

// True when `count` nodes of axis `axis` ('X', 'Y', 'Z') can be read: the count is not negative,
// the values it implies (count * valuesPerNode) fit into an int, and the numbers still to come
// (count * tokensPerNode + tokensAfter) can stand in the rest of the stream, at least two
// characters each but the last, when the stream can tell. Otherwise `error` becomes "Invalid
// number of points <count> in axis <axis>" and the result is false. Nothing is allocated.
bool checkPointCount(std::istream& stream, long long count, double valuesPerNode,
                     double tokensPerNode, double tokensAfter, char axis, std::string& error);

// A token read as a real: false with `error` set to "Cannot convert to double " + the token (or
// "Cannot convert to double an empty string") when it does not convert whole; a '.' left over
// prints the decimal-separator message first. The context names the token in "Cannot find a
// token in ...".
bool readStreamRealLoud(std::istream* stream, double& value, std::string& error,
                        const std::string& context);
