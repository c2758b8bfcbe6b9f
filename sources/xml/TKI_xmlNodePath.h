#pragma once
// Node paths of TKI_xmlWrapper::goThroughtNode: segments separated by "##", each a child name
// or "name&&attribute&&value" (the value is everything after the second "&&"); an empty name
// stands for the first child of any name.

// The level separator "##".
extern const char* const TKI_xmlPathLevelSeparator;
// The attribute separator "&&".
extern const char* const TKI_xmlPathAttributeSeparator;
