#pragma once

// A spell checker on Hunspell, opened the first time one is made (the library is looked up then,
// never when the module loads; ZEPH_UNAVAILABLE_LIBRARIES can hide it). Open() answers null
// without the library or without the two dictionary files: spelling is then off. Message thread.

#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::TutoEditor {

class Spelling
{
public:
    // `extra` (a further word list, may be empty or missing) is added to the dictionary.
    static std::unique_ptr<Spelling> Open(const std::string& affixFile, const std::string& dictionaryFile,
                                          const std::string& extra);
    ~Spelling();
    Spelling(const Spelling&) = delete;
    Spelling& operator=(const Spelling&) = delete;

    bool Spell(const std::string& word) const;
    std::vector<std::string> Suggest(const std::string& word) const;

private:
    explicit Spelling(void* handle) : mHandle(handle) {}
    void* mHandle;
};

// The warning lines of `text`: cut at white space, one trailing character of "?,;:!+&-;." dropped
// from each word, and for each word the checker refuses: the word, " -> ", then each suggestion
// followed by a blank.
std::vector<std::string> SpellWarnings(const Spelling& checker, const std::string& text);

} // namespace Kestova::JuceKestovaLib::TutoEditor
