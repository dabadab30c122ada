#pragma once

// What the builder's readers share about the files of one build: a parsed document with the text
// its nodes point into, and the guard that refuses include chains that loop or run too deep.

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// No GUI XML file is read past this size.
inline constexpr std::uintmax_t kMaxGuiFileBytes = 64u << 20;
// Nor more files than this in one build (a loop of includes of one file included each pass).
inline constexpr std::size_t kMaxIncludedFiles = 4096;

struct UIBuilder::ParsedFile
{
    XmlDocument document;
    std::string text;
};

// Puts a file on the chain of files being read while it lives. A file already on the chain, or a
// chain longer than kMaxIncludeDepth, throws before anything of the file is read.
class UIBuilder::IncludeGuard
{
public:
    IncludeGuard(std::vector<std::string>& stack, const std::string& fullPath, const std::string& what)
        : mStack(stack)
    {
        std::error_code error;
        std::string key = std::filesystem::weakly_canonical(fullPath, error).string();
        if (error)
            key = fullPath;
        if (std::find(stack.begin(), stack.end(), key) != stack.end())
            KESTOVA_THROW(what + " includes " + fullPath + ", which is already being read (the includes loop)");
        if (stack.size() >= kMaxIncludeDepth)
            KESTOVA_THROW(what + ": files included deeper than " + std::to_string(kMaxIncludeDepth) + " levels");
        stack.push_back(std::move(key));
    }
    ~IncludeGuard() { mStack.pop_back(); }
    IncludeGuard(const IncludeGuard&) = delete;
    IncludeGuard& operator=(const IncludeGuard&) = delete;

private:
    std::vector<std::string>& mStack;
};

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
