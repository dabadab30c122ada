#include "jucekestovalib/src/graphics/LoggerOutputView.h"

#include <array>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace {
constexpr std::array<const char*, 7> kLevelNames = {"debug", "info", "notice", "warning", "error", "except", "assert"};
constexpr std::array<juce::uint32, 7> kLevelColours = {0xFF0000FFu, 0xFF000000u, 0xFF000000u, 0xFFFFA500u,
                                                       0xFFFF0000u, 0xFF800080u, 0xFFFF0000u};
} // namespace

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    juce::String line;
    while (!source.isEOF() && source.peekNextChar() != '\n')
        line += juce::String::charToString(source.nextChar());
    source.skip();
    for (std::size_t level = 0; level < kLevelNames.size(); ++level) {
        if (line.contains(kLevelNames[level]))
            mLevel = static_cast<int>(level);
    }
    return mLevel;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (std::size_t level = 0; level < kLevelNames.size(); ++level)
        scheme.set(kLevelNames[level], juce::Colour(kLevelColours[level]));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name)
    : SmartComponent(name), mEditor(mDocument, &mTokeniser)
{
    addAndMakeVisible(mEditor);
}

LoggerOutputView::~LoggerOutputView()
{
    // Whatever view the log was writing to: after this no Write is in progress or can start.
    CLog::GetInstance()->SetOutput(nullptr);
    cancelPendingUpdate();
    ExpireSlotConnections();
}

void LoggerOutputView::Write(const std::string& line)
{
    {
        std::lock_guard lock(mQueueMutex);
        mQueue.push_back(line);
    }
    triggerAsyncUpdate();
}

void LoggerOutputView::AppendQueuedLines()
{
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mQueueMutex);
        lines.swap(mQueue);
    }
    if (lines.empty())
        return;
    std::string text;
    for (const std::string& line : lines)
        text += line;
    // At the end of the document, not at the caret: a click in the view moves the caret, and the
    // log must keep its lines in the order they were written.
    mDocument.insertText(mDocument.getNumCharacters(), juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

void LoggerOutputView::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    mEditor.setBounds(0, 0, getWidth(), getHeight());
}

} // namespace Kestova::JuceKestovaLib
