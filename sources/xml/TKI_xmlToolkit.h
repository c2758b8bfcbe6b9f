#pragma once
// Two small services built on the XML layer: the opening of the user configuration document and
// the re-writing of an XML text in the layer's own layout.
#include <string>

// The XML declaration line followed by the start tag of the user configuration document,
// "<userconfig version=\"1.1\">" (no line feed after it).
std::string xmlDocumentHeader();

// Parses text (expected version "1.0", not examined) and writes it back into output in the
// layer's layout; false when either step fails (messages in messages) or anything throws.
bool reformatXmlText(const std::string& text, std::string& output, std::string& messages);
