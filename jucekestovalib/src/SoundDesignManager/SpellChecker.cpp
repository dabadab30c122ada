/*
 * Looks up Hunspell's C functions at run time and wraps one dictionary handle in each checker.
 * Create tests the files first and the library second, so a checker exists only with a complete
 * function table and a handle that is not null. The lookups and the destructor rely on that and
 * test neither again. All checkers share the one table, which is filled on first use and stays for
 * the life of the process.
 */
#include "jucekestovalib/src/SoundDesignManager/SpellChecker.h"

#include "basictools/log/Log.h"
#include "platform/LazyLibrary.h"

#include <filesystem>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

// Hunspell's C interface (hunspell.h), declared for the lookups.
struct Hunhandle;
using CreateFn = Hunhandle* (*)(const char*, const char*);
using DestroyFn = void (*)(Hunhandle*);
using AddDicFn = int (*)(Hunhandle*, const char*);
using SpellFn = int (*)(Hunhandle*, const char*);
using SuggestFn = int (*)(Hunhandle*, char***, const char*);
using FreeListFn = void (*)(Hunhandle*, char***, int);

// The pointers may be used only when complete is true; after a failed lookup some of them can
// still be null.
struct HunspellFunctions
{
    CreateFn create = nullptr;
    DestroyFn destroy = nullptr;
    AddDicFn addDic = nullptr;
    SpellFn spell = nullptr;
    SuggestFn suggest = nullptr;
    FreeListFn freeList = nullptr;
    bool complete = false;
};

// Kept for the process: checkers may be released by static destructors.
const HunspellFunctions& Functions()
{
    // Held by a pointer that is never deleted, so no static destructor closes the library while a
    // late checker still has to call destroy.
    static Platform::LazyLibrary* library = new Platform::LazyLibrary("libhunspell-1.7.so.0");
    // The lambda runs once, on the first call. A failure is kept as well: later calls get the same
    // incomplete table, with no second attempt and no second log line.
    static const HunspellFunctions functions = [] {
        HunspellFunctions f;
        f.create = library->SymbolAs<CreateFn>("Hunspell_create");
        f.destroy = library->SymbolAs<DestroyFn>("Hunspell_destroy");
        f.addDic = library->SymbolAs<AddDicFn>("Hunspell_add_dic");
        f.spell = library->SymbolAs<SpellFn>("Hunspell_spell");
        f.suggest = library->SymbolAs<SuggestFn>("Hunspell_suggest");
        f.freeList = library->SymbolAs<FreeListFn>("Hunspell_free_list");
        // All six or nothing: one missing symbol counts as no library, which spares the callers a
        // test for each function.
        f.complete = f.create && f.destroy && f.addDic && f.spell && f.suggest && f.freeList;
        if (!f.complete)
            CLog::LogMessage("common", LOG_ERROR, "Hunspell could not be opened, no spell checking: ",
                             library->Error());
        return f;
    }();
    return functions;
}

Hunhandle* Handle(void* handle) { return static_cast<Hunhandle*>(handle); }

} // namespace

std::unique_ptr<HunspellChecker> HunspellChecker::Create(const std::string& affixFile,
                                                         const std::string& dictionaryFile,
                                                         const std::string& extraWords)
{
    // With an error code the file tests return false on a file system error instead of throwing.
    std::error_code error;
    if (affixFile.empty() || dictionaryFile.empty() || !std::filesystem::is_regular_file(affixFile, error) ||
        !std::filesystem::is_regular_file(dictionaryFile, error))
        return nullptr;
    // Reached only with both files present, so missing dictionaries never cause the library to be
    // opened.
    const HunspellFunctions& f = Functions();
    if (!f.complete)
        return nullptr;
    Hunhandle* handle = f.create(affixFile.c_str(), dictionaryFile.c_str());
    if (handle == nullptr)
        return nullptr;
    if (!extraWords.empty() && std::filesystem::is_regular_file(extraWords, error))
        f.addDic(handle, extraWords.c_str());
    // The constructor is private, which rules out std::make_unique. From here the checker owns the
    // handle.
    return std::unique_ptr<HunspellChecker>(new HunspellChecker(handle));
}

HunspellChecker::~HunspellChecker() { Functions().destroy(Handle(mHandle)); }

bool HunspellChecker::IsCorrect(const std::string& word) { return Functions().spell(Handle(mHandle), word.c_str()) != 0; }

std::vector<std::string> HunspellChecker::Suggest(const std::string& word)
{
    const HunspellFunctions& f = Functions();
    char** list = nullptr;
    // Hunspell allocates the list and its strings. They are copied below before the list is freed,
    // and a count of zero gives an empty result.
    const int count = f.suggest(Handle(mHandle), &list, word.c_str());
    std::vector<std::string> suggestions;
    for (int i = 0; i < count; ++i)
        suggestions.emplace_back(list[i]);
    // The memory goes back through Hunspell's own function, with the same handle and count it came
    // with.
    if (list != nullptr)
        f.freeList(Handle(mHandle), &list, count);
    return suggestions;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
