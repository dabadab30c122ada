#pragma once

// The process-wide look-and-feel of the maker's editors, created for the first controller that
// joins JUCE's GUI and deleted when the last one leaves. Until the graphics library lands it is
// JUCE's own V4 look.
//
// Threads: GetInstance/DeleteInstance under the instance's own mutex; the look-and-feel itself
// is used on the message thread only.

namespace juce {
class LookAndFeel;
}

namespace Kestova::WrapperLib {

class KLookAndFeel
{
public:
    static juce::LookAndFeel& GetInstance();
    static void DeleteInstance();
    static bool HasInstance();
};

} // namespace Kestova::WrapperLib
