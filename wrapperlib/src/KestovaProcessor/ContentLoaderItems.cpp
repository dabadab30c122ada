// Item lists of discrete parameters: named definitions, the items of one element, series and
// versioned lists.

#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoaderForms.h"

namespace Kestova::WrapperLib {

using namespace LoaderForms;

void ContentLoader::ReadItemListDefinitions(const XmlNode*, ParsingContext& context, bool clearFirst)
{
    if (clearFirst)
        context.itemLists.clear();
}

void ContentLoader::ReadParamItems(const XmlNode* param, ParsingContext&, ParamDescriptor&, bool)
{
    LOADER_FAIL("Item lists are not read yet: " + TextOr(param, "name", ""));
}

} // namespace Kestova::WrapperLib
