#pragma once

// Hunspell behind the checks' spell-checker interface. The library (libhunspell-1.7) is opened
// the first time a checker is made, not with the module, and a missing library, listed in
// ZEPH_UNAVAILABLE_LIBRARIES or not installed, gives no checker: the spelling checks are then
// skipped as with missing dictionaries.

#include "jucekestovalib/src/SoundDesignManager/PresetChecks.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class HunspellChecker final : public ISpellChecker
{
public:
    // Null when the affix or dictionary file is missing or the library cannot be opened. The extra
    // word list is added when it exists.
    static std::unique_ptr<HunspellChecker> Create(const std::string& affixFile, const std::string& dictionaryFile,
                                                   const std::string& extraWords);
    ~HunspellChecker() override;

    bool IsCorrect(const std::string& word) override;
    std::vector<std::string> Suggest(const std::string& word) override;

private:
    explicit HunspellChecker(void* handle) : mHandle(handle) {}
    void* mHandle;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
