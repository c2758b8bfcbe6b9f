/*
 * Turns the names and values of an EOpcuaDeckBus into request texts and stores a reply's values
 * back into it. unsafeBusItem has to run before a request is built, since the builders insert
 * names and text values without escaping. Positions in the bus count from 1, and kinds are handled
 * in the order R, B, I, S.
 */
#include "remote/INTEG_opcuaBusExchange.h"

#include <vector>

#include "remote/EOpcuaDeckBus.h"
#include "remote/INTEG_opcuaBusText.h"

namespace {

bool cutsItems(const std::string& text) { return text.find_first_of(";*") != std::string::npos; }

void appendItem(std::string& text, char kind, const std::string& name)
{
    // The separator goes before every item but the first, so the text never ends in '*'.
    if (!text.empty()) text += '*';
    text += kind;
    text += ';';
    text += name;
}

}  // namespace

bool unsafeBusItem(EOpcuaDeckBus& bus, bool withValues, char& kind, int& position, std::string& name)
{
    struct Kind {
        char letter;
        int (EOpcuaDeckBus::*size)();
        std::string (EOpcuaDeckBus::*nameAt)(int);
    };
    // The same order as in the request builders, so the item reported is the first offending one
    // of the request.
    const Kind kinds[] = {{'R', &EOpcuaDeckBus::getSizeNamesR, &EOpcuaDeckBus::getNameR},
                          {'B', &EOpcuaDeckBus::getSizeNamesB, &EOpcuaDeckBus::getNameB},
                          {'I', &EOpcuaDeckBus::getSizeNamesI, &EOpcuaDeckBus::getNameI},
                          {'S', &EOpcuaDeckBus::getSizeNamesS, &EOpcuaDeckBus::getNameS}};
    for (const Kind& k : kinds) {
        const int n = (bus.*k.size)();
        for (int i = 1; i <= n; ++i) {
            const std::string itemName = (bus.*k.nameAt)(i);
            // Only text values can hold a separator; the other kinds are written as numbers. The
            // size test keeps the read inside the value list when there are fewer values than
            // names.
            const bool textValue = withValues && k.letter == 'S' && i <= bus.getSizeValuesS();
            if (cutsItems(itemName) || (textValue && cutsItems(bus.getValueS(i)))) {
                kind = k.letter;
                position = i;
                name = itemName;
                return true;
            }
        }
    }
    return false;
}

std::string busGetRequest(EOpcuaDeckBus& bus)
{
    std::string text;
    for (int i = 1; i <= bus.getSizeNamesR(); ++i) appendItem(text, 'R', bus.getNameR(i));
    for (int i = 1; i <= bus.getSizeNamesB(); ++i) appendItem(text, 'B', bus.getNameB(i));
    for (int i = 1; i <= bus.getSizeNamesI(); ++i) appendItem(text, 'I', bus.getNameI(i));
    for (int i = 1; i <= bus.getSizeNamesS(); ++i) appendItem(text, 'S', bus.getNameS(i));
    return text;
}

// appendItem writes kind and name, then the value follows as third field: a true ON and an integer
// N of 7 give "B;ON;1*I;N;7".
std::string busSetRequest(EOpcuaDeckBus& bus)
{
    std::string text;
    for (int i = 1; i <= bus.getSizeNamesR(); ++i) {
        appendItem(text, 'R', bus.getNameR(i));
        text += ';' + busRealText(bus.getValueR(i));
    }
    for (int i = 1; i <= bus.getSizeNamesB(); ++i) {
        appendItem(text, 'B', bus.getNameB(i));
        text += ';' + busBooleanText(bus.getValueB(i) ? 1 : 0);
    }
    for (int i = 1; i <= bus.getSizeNamesI(); ++i) {
        appendItem(text, 'I', bus.getNameI(i));
        text += ';' + busIntegerText(bus.getValueI(i));
    }
    for (int i = 1; i <= bus.getSizeNamesS(); ++i) {
        appendItem(text, 'S', bus.getNameS(i));
        text += ';' + bus.getValueS(i);
    }
    return text;
}

void storeBusReply(const std::string& reply, EOpcuaDeckBus& bus)
{
    // Old values go first, so a reply without usable items leaves the lists empty.
    bus.clearValuesR();
    bus.clearValuesB();
    bus.clearValuesI();
    bus.clearValuesS();
    int r = 0;
    int b = 0;
    int n = 0;
    int s = 0;
    // Each kind has its own counter, which moves only for items readBusItems accepted. In
    // "R;A;1*I;N;7*R;B;2" the reals 1 and 2 take positions 1 and 2, and 7 takes integer position
    // 1.
    for (const OpcuaBusItem& item : readBusItems(reply, 3)) {
        switch (item.kind) {
        case 'R': bus.setValueR(++r, busRealValue(item.value)); break;
        case 'B': bus.setValueB(++b, busIntegerValue(item.value) != 0); break;
        case 'I': bus.setValueI(++n, busIntegerValue(item.value)); break;
        // Only 'S' can arrive here, because readBusItems lets no other letter through.
        default: bus.setValueS(++s, item.value); break;
        }
    }
}
