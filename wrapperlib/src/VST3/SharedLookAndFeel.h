#pragma once

// The process-wide look-and-feel of the maker's editors (the editor library's skin look), created
// for the first controller that joins JUCE's GUI and deleted, with the editors' colour, font and
// image caches, when the last one leaves.
//
// Threads: GetInstance/DeleteInstance under the instance's own mutex; the look-and-feel itself
// is used on the message thread only.

namespace juce {
class LookAndFeel;
}

namespace Kestova::WrapperLib {

class SharedLookAndFeel
{
public:
    static juce::LookAndFeel& GetInstance();
    static void DeleteInstance();
    static bool HasInstance();
};

} // namespace Kestova::WrapperLib
