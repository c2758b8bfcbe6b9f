#pragma once
// The client's side of the bus texts of GETBUS and SETBUS (the format: INTEG_opcuaBusText.h):
// the requests made from an EOpcuaDeckBus and the GETBUS reply stored into one.
//
// Rules a caller must know:
// - A name or text value holding ';' or '*' would cut or add items of the request, so
//   unsafeBusItem finds it before anything is built and the command is refused.
// - The reply comes from the network: any bytes are taken and nothing outside them is read.
#include <cstddef>
#include <string>

class EOpcuaDeckBus;

// The first name (or, with values, text value) holding ';' or '*': its kind, 1-based position
// and name. False when every item is safe.
bool unsafeBusItem(EOpcuaDeckBus& bus, bool withValues, char& kind, int& position, std::string& name);

// The GETBUS request: "R;<name>" for every R name, then the B, I and S names, joined by '*'.
std::string busGetRequest(EOpcuaDeckBus& bus);
// The SETBUS request: the same items with ";<value>" added (reals with 17 significant digits,
// booleans 0 or 1). The bus must have as many values as names of each kind.
std::string busSetRequest(EOpcuaDeckBus& bus);

// Empties the four value lists, then stores the values of the reply's well-formed items by
// position within their kind (the names are not looked at); malformed items are skipped.
void storeBusReply(const std::string& reply, EOpcuaDeckBus& bus);
