#pragma once

// The line protocol between the editor and its page-view program (zeph-webview), on one stream
// socket that the program finds as descriptor 3. Every message is one line: a word, then for most
// a space and its argument, then '\n'. Shared by both sides; the C++ runtime only.
//
// Editor to program:   "load <url>", "size <width> <height>" (screen pixels),
//                      "zoom <factor>" (screen pixels per editor pixel: 2 at 200 %), "quit".
// Program to editor:   "plug <window id>" once its window is ready to be embedded (XEmbed),
//                      "newurl <url>" for each page it starts loading (allowed),
//                      "newurlfinished <url>" for each page loaded,
//                      "newwindow <url>" for a page that asked for a window of its own (refused),
//                      "failed <url> <reason>" for a page that could not be loaded,
//                      "error <reason>" when the program cannot show pages and ends.
// The program ends at "quit" and when the editor's end of the socket closes.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kestova::JuceKestovaLib::WebView {

// The descriptor the program reads and writes; the editor's spawn puts the socket there.
constexpr int kChannelFd = 3;
// A longer line is dropped whole (an address this long is no page of ours).
constexpr std::size_t kMaxLine = 8192;

// True when `text` can travel inside one line: no control characters (a line break would start a
// second message).
inline bool FitsOnALine(std::string_view text)
{
    if (text.size() >= kMaxLine)
        return false;
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Splits a line into its word and the rest (after one space).
struct Message
{
    std::string_view word;
    std::string_view argument;
};

inline Message Split(std::string_view line)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// Gathers bytes as they arrive and hands out whole lines; a line over kMaxLine is dropped whole
// and counted.
class LineReader
{
public:
    template <typename OnLine>
    void Feed(std::string_view bytes, OnLine&& onLine)
    {
        for (const char c : bytes) {
            if (c == '\n') {
                if (!mOverlong)
                    onLine(std::string_view(mLine));
                mLine.clear();
                mOverlong = false;
            } else if (!mOverlong) {
                if (mLine.size() >= kMaxLine) {
                    mLine.clear();
                    mOverlong = true;
                    ++mDropped;
                } else {
                    mLine.push_back(c);
                }
            }
        }
    }
    std::size_t Dropped() const { return mDropped; }

private:
    std::string mLine;
    bool mOverlong = false;
    std::size_t mDropped = 0;
};

} // namespace Kestova::JuceKestovaLib::WebView
