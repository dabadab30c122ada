#pragma once

// What the two picture keyboards share when they are made: the element's own attributes read the
// way their widgets read them, and the folder of key pictures found through the resource search
// by the "info.txt" it holds. Message thread only.

#include "basictools/xml/XmlTools.h"

#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib::PictureFolder {

// The attribute's text on the element itself; CException "Attribute (<name>) required not defined".
std::string Required(const XmlNode* element, const char* name, const char* location);
// Leading decimal digits (atoi, atof); the default when the attribute is absent.
int Integer(const XmlNode* element, const char* name, int defaultValue);
float Number(const XmlNode* element, const char* name, float defaultValue);
// The builder's string constants substituted, then "__SIZE__" replaced by the image manager's resolution.
std::string Substituted(const std::string& text, DeclarativeUI::BuilderContext& context);
std::string WithResolution(std::string text);
// The folder holding <folder>/info.txt among the resource folders (or the absolute folder); empty
// when there is none.
std::string Find(const std::string& folder);
// The text cut at every '_' with the empty pieces dropped.
std::vector<std::string> Tokens(const std::string& text);
// std::stoi of a token: "invalid stoi argument" / "stoi argument out of range" on a bad one.
int Decimal(const std::string& token);

} // namespace Kestova::JuceKestovaLib::PictureFolder
