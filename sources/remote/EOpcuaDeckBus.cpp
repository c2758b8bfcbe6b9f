/*
 * Gives model code an integer-based interface to the eight member lists, with small templates
 * turning list operations into the results it receives. Adding a name appends it and reports the
 * new size, which after a successful append is also that name's 1-based index. Setting a value
 * goes by index instead. Nothing here ties a name list to its value list, so the caller must keep
 * their indices in step.
 */
#include "remote/EOpcuaDeckBus.h"

#include <utility>

namespace {

template <class T> int sizeOf(const EVector<T>& list) { return static_cast<int>(list.elements.size()); }

template <class T> int appended(EVector<T>& list, T value)
{
    list.add(std::move(value));
    return sizeOf(list);
}

// The flag from replace is turned round here: true becomes 0, false becomes 1.
template <class T> int stored(EVector<T>& list, int i, T value) { return list.replace(i, std::move(value)) ? 0 : 1; }

}  // namespace

// The cast from void* adjusts nothing, so the owner must have been converted from an
// INTEG_topClass pointer itself. Null stays null.
EOpcuaDeckBus::EOpcuaDeckBus(void* owner) : INTEG_functions(static_cast<INTEG_topClass*>(owner)) {}

EOpcuaDeckBus::~EOpcuaDeckBus()
{
    namesR.clear();
    namesB.clear();
    namesI.clear();
    namesS.clear();
    valuesR.clear();
    valuesB.clear();
    valuesI.clear();
    valuesS.clear();
}

int EOpcuaDeckBus::addNameR(std::string name) { return appended(namesR, std::move(name)); }
int EOpcuaDeckBus::addNameB(std::string name) { return appended(namesB, std::move(name)); }
int EOpcuaDeckBus::addNameI(std::string name) { return appended(namesI, std::move(name)); }
int EOpcuaDeckBus::addNameS(std::string name) { return appended(namesS, std::move(name)); }

std::string EOpcuaDeckBus::getNameR(int i) { return namesR.at(i); }
std::string EOpcuaDeckBus::getNameB(int i) { return namesB.at(i); }
std::string EOpcuaDeckBus::getNameI(int i) { return namesI.at(i); }
std::string EOpcuaDeckBus::getNameS(int i) { return namesS.at(i); }

int EOpcuaDeckBus::getSizeNamesR() { return sizeOf(namesR); }
int EOpcuaDeckBus::getSizeNamesB() { return sizeOf(namesB); }
int EOpcuaDeckBus::getSizeNamesI() { return sizeOf(namesI); }
int EOpcuaDeckBus::getSizeNamesS() { return sizeOf(namesS); }

int EOpcuaDeckBus::setValueR(int i, double value) { return stored(valuesR, i, value); }
int EOpcuaDeckBus::setValueB(int i, bool value) { return stored(valuesB, i, value ? 1 : 0); }
int EOpcuaDeckBus::setValueI(int i, int value) { return stored(valuesI, i, value); }
int EOpcuaDeckBus::setValueS(int i, std::string value) { return stored(valuesS, i, std::move(value)); }

double EOpcuaDeckBus::getValueR(int i) { return valuesR.at(i); }
// A bad index reads the default 0 and so comes out as false.
bool EOpcuaDeckBus::getValueB(int i) { return valuesB.at(i) != 0; }
int EOpcuaDeckBus::getValueI(int i) { return valuesI.at(i); }
std::string EOpcuaDeckBus::getValueS(int i) { return valuesS.at(i); }

int EOpcuaDeckBus::getSizeValuesR() { return sizeOf(valuesR); }
int EOpcuaDeckBus::getSizeValuesB() { return sizeOf(valuesB); }
int EOpcuaDeckBus::getSizeValuesI() { return sizeOf(valuesI); }
int EOpcuaDeckBus::getSizeValuesS() { return sizeOf(valuesS); }

// The names stay, so the two sizes differ until values are set again: setValueR(3, 1.5) on the
// emptied list leaves 0.0, 0.0, 1.5.
void EOpcuaDeckBus::clearValuesR() { valuesR.clear(); }
void EOpcuaDeckBus::clearValuesB() { valuesB.clear(); }
void EOpcuaDeckBus::clearValuesI() { valuesI.clear(); }
void EOpcuaDeckBus::clearValuesS() { valuesS.clear(); }
