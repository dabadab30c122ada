/*
 * Shortens a compiler-decorated function signature to its qualified name and prints source
 * locations with it. The text is parsed from the right: template details, trailing qualifiers, the
 * parameter list and finally the return type are cut away.
 */
#include "basictools/log/LogForms.h"

namespace Kestova::LogForms {

namespace {

// True when `text` holds only what may follow a member function's parameter list.
bool onlyQualifiers(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Each `&` is skipped singly, so `&&` passes as well.
        if (text[pos] == ' ' || text[pos] == '&') {
            ++pos;
            continue;
        }
        const std::size_t end = text.find_first_of(" &", pos);
        const std::string_view word = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
        if (word != "const" && word != "volatile" && word != "noexcept")
            return false;
        pos += word.size();
    }
    return true;
}

} // namespace

// `void ns::Foo::Run(int) const [with T = int]` loses its tail, then `(int)`, then `void`, leaving
// `ns::Foo::Run`. Text ending otherwise, such as `f()::<lambda()>`, comes back whole.
std::string QualifiedFunctionName(std::string_view prettyFunction)
{
    std::string_view text = prettyFunction;
    if (const std::size_t with = text.find(" [with "); with != std::string_view::npos)
        text = text.substr(0, with);

    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos || !onlyQualifiers(text.substr(close + 1)))
        return std::string(prettyFunction);
    std::size_t open = std::string_view::npos;
    int depth = 0;
    // Counts brackets backwards to find the parameter list's own opening one, so in `f(void
    // (*)(int))` the inner pairs are passed over.
    for (std::size_t i = close + 1; i-- > 0;) {
        if (text[i] == ')') {
            ++depth;
        } else if (text[i] == '(' && --depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos || open == 0)
        return std::string(prettyFunction);

    // The name starts after the last space that is not inside template arguments.
    const std::string_view head = text.substr(0, open);
    // Grows at `>` because the scan runs backwards; the space in `Foo<int, long>::Run` is then
    // passed over.
    int angle = 0;
    std::size_t start = 0;
    for (std::size_t i = head.size(); i-- > 0;) {
        const char c = head[i];
        if (c == '>')
            ++angle;
        else if (c == '<')
            --angle;
        else if (c == ' ' && angle <= 0) {
            start = i + 1;
            break;
        }
    }
    return std::string(head.substr(start));
}

std::ostream& operator<<(std::ostream& out, const Location& location)
{
    return out << location.file << ':' << location.line << " [ "
               << QualifiedFunctionName(location.function) << " ] ";
}

} // namespace Kestova::LogForms
