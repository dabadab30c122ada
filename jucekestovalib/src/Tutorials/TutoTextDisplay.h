#pragma once

// "tuto_text_display": the texts and pictures of the current tutorial step, a column of
// paragraphs and images stacked at the display's full width, each in the style of its text slot;
// the display takes the column's height. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextStyle.h"
#include "jucekestovalib/src/Tutorials/TutorialModel.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

class TutoTextDisplay : public DeclarativeUI::SmartComponent
{
public:
    TutoTextDisplay(const std::string& name, const XmlNode* element, DeclarativeUI::BuilderContext& context);

    // Replaces what is shown by `texts`, or adds them below it with `append`.
    void SetTexts(const std::vector<TutorialText>& texts, bool append);
    const TutoTextStyles& GetStyles() const { return mStyles; }

    // The file's escapes: "&amp" is a blank, ";amp;" "&", ";gt;" ">", ";lt;" "<".
    static std::string UnescapeText(std::string text);

private:
    TutoTextStyles mStyles;
};

} // namespace Kestova::JuceKestovaLib
