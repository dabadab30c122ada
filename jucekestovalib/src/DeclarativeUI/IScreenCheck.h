#pragma once

// An action that can check itself against the finished screen: the builder asks every such action
// once the whole GUI exists (a tutorial player steps through each of its tutorials), so that what
// a screen lacks surfaces at build time rather than in front of a user. Message thread only.

#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class IScreenCheck
{
public:
    virtual ~IScreenCheck() = default;
    // Empty when the action and the screen agree; otherwise what does not (the builder logs it).
    virtual std::string CheckAgainstScreen() = 0;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
