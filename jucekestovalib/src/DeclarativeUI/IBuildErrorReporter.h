#pragma once

// A popup of the editor's tree able to report a failed build in place of the root view's error
// screen (the message popup answers it). Message thread.

#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IBuildErrorReporter
{
public:
    virtual ~IBuildErrorReporter() = default;
    // Shows the popup as an information popup with that title and message, without its first
    // button and kept open until a button or code closes it.
    virtual void ReportBuildError(const std::string& title, const std::string& message) = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
