/*
 * Reaches Hunspell through functions looked up at run time and wraps one of its handles in an
 * object that checks words and suggests others. The lookup is done once and its result shared by
 * all checkers, while each checker owns and destroys its own handle. Open() gives out a checker
 * only once the files, the functions and the handle are there, so the other methods call through
 * the table without testing it again.
 */
#include "jucekestovalib/src/Tutorials/editor/Spelling.h"

#include "basictools/log/LogForms.h"
#include "platform/LazyLibrary.h"

#include <filesystem>
#include <sstream>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace {

// Hunspell's C interface, as its library exports it.
using CreateFunction = void* (*)(const char* affixFile, const char* dictionaryFile);
using DestroyFunction = void (*)(void* handle);
using AddDictionaryFunction = int (*)(void* handle, const char* dictionaryFile);
using SpellFunction = int (*)(void* handle, const char* word);
using SuggestFunction = int (*)(void* handle, char*** list, const char* word);
using FreeListFunction = void (*)(void* handle, char*** list, int count);

struct Functions
{
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
    AddDictionaryFunction addDictionary = nullptr;
    SpellFunction spell = nullptr;
    SuggestFunction suggest = nullptr;
    FreeListFunction freeList = nullptr;
    // One missing function counts as no library at all, so that a checker cannot fail halfway
    // through its work.
    bool Complete() const { return create && destroy && addDictionary && spell && suggest && freeList; }
};

// Never destroyed: checkers may outlive this file's statics.
const Functions& Hunspell()
{
    // A static initialiser runs once: a failed lookup is kept, not tried again, and its warning is
    // logged a single time.
    static const Functions* functions = [] {
        static Platform::LazyLibrary* library = new Platform::LazyLibrary("libhunspell-1.7.so.0");
        auto* found = new Functions;
        found->create = library->SymbolAs<CreateFunction>("Hunspell_create");
        found->destroy = library->SymbolAs<DestroyFunction>("Hunspell_destroy");
        found->addDictionary = library->SymbolAs<AddDictionaryFunction>("Hunspell_add_dic");
        found->spell = library->SymbolAs<SpellFunction>("Hunspell_spell");
        found->suggest = library->SymbolAs<SuggestFunction>("Hunspell_suggest");
        found->freeList = library->SymbolAs<FreeListFunction>("Hunspell_free_list");
        if (!found->Complete())
            KLOG_AT("Tutorials", LOG_WARNING, "Spelling is off: the Hunspell library could not be used: ",
                    library->Error());
        return found;
    }();
    return *functions;
}

bool IsFile(const std::string& path)
{
    // With an error code the test answers false for a path it cannot examine, where the other
    // overload would throw.
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::unique_ptr<Spelling> Spelling::Open(const std::string& affixFile, const std::string& dictionaryFile,
                                         const std::string& extra)
{
    // Tested before Hunspell() is called, so without dictionary files the library is not even
    // looked up.
    if (!IsFile(affixFile) || !IsFile(dictionaryFile))
        return nullptr;
    const Functions& hunspell = Hunspell();
    if (!hunspell.Complete())
        return nullptr;
    void* handle = hunspell.create(affixFile.c_str(), dictionaryFile.c_str());
    if (handle == nullptr)
        return nullptr;
    if (IsFile(extra))
        hunspell.addDictionary(handle, extra.c_str());
    // std::make_unique could not reach the private constructor.
    return std::unique_ptr<Spelling>(new Spelling(handle));
}

Spelling::~Spelling()
{
    if (mHandle != nullptr)
        Hunspell().destroy(mHandle);
}

bool Spelling::Spell(const std::string& word) const { return Hunspell().spell(mHandle, word.c_str()) != 0; }

std::vector<std::string> Spelling::Suggest(const std::string& word) const
{
    char** list = nullptr;
    const int count = Hunspell().suggest(mHandle, &list, word.c_str());
    std::vector<std::string> suggestions;
    for (int i = 0; i < count && list != nullptr; ++i)
        if (list[i] != nullptr)
            suggestions.emplace_back(list[i]);
    // The list belongs to Hunspell and goes back to it, after its words were copied into strings
    // of our own.
    if (list != nullptr)
        Hunspell().freeList(mHandle, &list, count);
    return suggestions;
}

std::vector<std::string> SpellWarnings(const Spelling& checker, const std::string& text)
{
    static const std::string kTrailing = "?,;:!+&-;.";
    std::vector<std::string> lines;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The extraction yields at least one character, so back() is valid. One character goes,
        // not all: "end..." is checked as "end..", and a lone "-" becomes empty and is skipped
        // below.
        if (kTrailing.find(word.back()) != std::string::npos)
            word.pop_back();
        if (word.empty() || checker.Spell(word))
            continue;
        std::string line = word + " -> ";
        for (const std::string& suggestion : checker.Suggest(word))
            line += suggestion + " ";
        lines.push_back(line);
    }
    return lines;
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
