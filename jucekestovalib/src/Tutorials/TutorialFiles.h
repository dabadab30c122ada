#pragma once

// Finding and reading tutorial files. A file is a "rootnode" element whose children, in order,
// build the steps: "set" prepares the step that the next "screen" completes, "loadpreset" names
// the tutorial's preset, "category" its heading, "set_on_close" what the tutorial's end applies.
// The builder context supplies the UI constants and the parameter-name lookup. Message thread.

#include "jucekestovalib/src/Tutorials/TutorialModel.h"

#include "basictools/xml/XmlTools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib::TutorialFiles {

// Appends every file below `folder` (subfolders included) whose path ends in ".xml" and is not
// listed yet. A missing or non-folder path adds nothing.
void FindTutorialFiles(std::vector<TutorialFileEntry>& entries, const std::string& folder);

// Reads each entry's file into one appended tutorial; every parameter id that a screen or set
// element names is appended to `paramIds`, duplicates included. An unreadable file or one
// without "rootnode" gives a tutorial without steps. A malformed file throws and ends the
// reading: the tutorials read before it stay appended.
void GetTutosAndParams(const std::vector<TutorialFileEntry>& entries, std::vector<Tutorial>& tutorials,
                       std::vector<std::int32_t>& paramIds, DeclarativeUI::BuilderContext& context);

// As GetTutosAndParams, but a malformed file is logged (category "Tutorials") and left out,
// with the parameter ids it had named, and the reading goes on with the next file. Answers how
// many files were refused.
std::size_t ReadTutorialsRefusingBadFiles(const std::vector<TutorialFileEntry>& entries,
                                          std::vector<Tutorial>& tutorials, std::vector<std::int32_t>& paramIds,
                                          DeclarativeUI::BuilderContext& context);

// Fills the preset, parameter settings and signal sends of `step` from a "set" or
// "set_on_close" element.
void ReadSetElement(XmlNode* element, std::vector<std::int32_t>& paramIds, DeclarativeUI::BuilderContext& context,
                    TutorialStep& step);

// The title a tutorial is shown under: the field after a leading number, else the first field
// ("03_Filter_Basics" and "Filter_Basics" show "Filter"). A name without such a field shows whole.
std::string GetTutorialDisplayName(const std::string& name);

// The condition of that "cond" name; an unknown name throws.
TutorialCondition ConditionFromName(const std::string& name);

} // namespace Kestova::JuceKestovaLib::TutorialFiles
