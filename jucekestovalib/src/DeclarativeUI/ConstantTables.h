#pragma once

// The two constant tables that GUI XML templating and attribute reading work on. The editor's
// builder context extends them; the parameter model's actions reader walks its XML with a pair
// of its own. No JUCE here.

#include "basictools/xml/XmlTools.h"

#include <map>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Both ordered byte-wise: alias substitution and the expression evaluator visit names in that order.
using NumericConstants = std::map<std::string, double>;
using StringConstants = std::map<std::string, std::string>;
using AliasMap = std::map<std::string, std::string>;
using StyleTable = std::map<std::string, XmlNode*>;

struct ConstantTables
{
    NumericConstants mConstants;
    StringConstants mStringConstants;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
