#pragma once

// A text that most descriptors leave empty (a help text, a macro-mapping link, a MIDI prefix):
// one pointer wide while empty instead of a whole std::string, so that the thousands of
// descriptors a description makes stay a few pages smaller. Reads as a const std::string&.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib {

class SparseText
{
public:
    SparseText() = default;
    SparseText(std::string text) { Assign(std::move(text)); }
    SparseText(const char* text) { Assign(std::string(text)); }
    SparseText(const SparseText& other) : mText(other.mText ? std::make_unique<std::string>(*other.mText) : nullptr) {}
    SparseText(SparseText&&) noexcept = default;
    SparseText& operator=(const SparseText& other)
    {
        if (this != &other)
            mText = other.mText ? std::make_unique<std::string>(*other.mText) : nullptr;
        return *this;
    }
    SparseText& operator=(SparseText&&) noexcept = default;
    SparseText& operator=(std::string text)
    {
        Assign(std::move(text));
        return *this;
    }
    SparseText& operator=(const char* text) { return *this = std::string(text); }

    const std::string& str() const { return mText ? *mText : Empty(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !mText; }
    std::size_t size() const { return mText ? mText->size() : 0; }
    const char* c_str() const { return str().c_str(); }

    friend bool operator==(const SparseText& a, const SparseText& b) { return a.str() == b.str(); }
    friend bool operator==(const SparseText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const SparseText& a, const char* b) { return std::string_view(a.str()) == b; }
    friend std::ostream& operator<<(std::ostream& stream, const SparseText& text);

private:
    static const std::string& Empty();
    void Assign(std::string text) { mText = text.empty() ? nullptr : std::make_unique<std::string>(std::move(text)); }

    std::unique_ptr<std::string> mText;
};

} // namespace Kestova::WrapperLib
