#!/usr/bin/env python3
"""Writes platform/lazy/LazyGl.cpp: the plug-in module's stand-ins for the GL and GLX functions it calls.

Each stand-in has the library's own name and the prototype the system header declares; it forwards to
the real function, read from one table that is filled (every name looked up) when the first call opens
libGL, or answers as a failed call would
(a null pointer, zero, False, nothing) when libGL or the function is missing.

The names come from platform/lazy/GlFunctions.txt, one a line. --add-from merges in the gl*/glX*
names a binary still imports (nm --undefined-only) and writes the list again: run it on the built
module when a JUCE update or new GL calls make the module name libGL again (the module-loading test
reports that).

Usage: tools/make-lazy-gl.py [--add-from BINARY ...] [--check]
  --check  writes nothing; fails when the committed stand-ins are not what the list and headers give.
"""
import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAMES = os.path.join(ROOT, "platform", "lazy", "GlFunctions.txt")
OUTPUT = os.path.join(ROOT, "platform", "lazy", "LazyGl.cpp")
HEADERS = ["/usr/include/GL/gl.h", "/usr/include/GL/glx.h"]

# A declaration in gl.h ("GLAPI <ret> GLAPIENTRY name( params );") or glx.h ("extern <ret> name( params );").
DECLARATION = re.compile(r"(?:GLAPI|extern)\s+(?P<ret>[^;()]*?)\s*(?:GLAPIENTRY\s+|APIENTRY\s+)?"
                         r"\b(?P<name>glX?[A-Za-z0-9_]+)\s*\((?P<params>[^;()]*)\)\s*;")
# glXGetProcAddress returns a function pointer: "extern void (*glXGetProcAddress(params))( void );".
FUNCTION_RESULT = re.compile(r"extern\s+(?P<ret>[^;()]*?)\s*\(\s*\*\s*(?P<name>glX?[A-Za-z0-9_]+)\s*"
                             r"\((?P<params>[^;()]*)\)\s*\)\s*\((?P<resultparams>[^;()]*)\)\s*;")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
QUALIFIERS = {"const", "volatile", "struct", "unsigned", "signed"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def declarations():
    """name -> (result type, [(type, parameter name)]), the first declaration of each name winning."""
    found = {}
    for header in HEADERS:
        with open(header, encoding="utf-8") as file:
            text = " ".join(strip_comments(file.read()).split())
        for match in FUNCTION_RESULT.finditer(text):
            result = "%s (*)(%s)" % (match["ret"].strip(), match["resultparams"].strip())
            found.setdefault(match["name"], (result, parameters(match["params"])))
        for match in DECLARATION.finditer(text):
            found.setdefault(match["name"], (match["ret"].strip(), parameters(match["params"])))
    return found


def parameters(text):
    text = text.strip()
    if text in ("", "void"):
        return []
    result = []
    for index, parameter in enumerate(text.split(",")):
        parameter = parameter.strip()
        words = IDENTIFIER.findall(parameter)
        named = (not parameter.endswith("*") and len([w for w in words if w not in QUALIFIERS]) >= 2)
        if named:
            name = words[-1]
            kind = parameter[: parameter.rfind(name)].strip()
        else:
            name, kind = "a%d" % index, parameter
        result.append((kind, name))
    return result


def imported_names(binary):
    listing = subprocess.run(["nm", "--undefined-only", "--format=posix", binary], check=True,
                             capture_output=True, text=True).stdout
    return {line.split()[0].split("@")[0] for line in listing.splitlines()
            if line and re.match(r"glX?[A-Z]", line.split()[0])}


def read_names():
    with open(NAMES, encoding="utf-8") as file:
        return sorted({line.strip() for line in file if line.strip() and not line.startswith("#")})


HEAD = """\
// Written by tools/make-lazy-gl.py from platform/lazy/GlFunctions.txt and the system's GL headers;
// run it again rather than editing this file.
//
// The GL and GLX functions the plug-in module calls (JUCE's OpenGL context and the components
// that draw with it), standing in for libGL, which is opened with the first of those calls instead
// of with the module. Each one forwards to the real function, which the open looked up with all
// the others, or, when libGL or the function is missing (logged once), answers as a failed call
// would: null, zero, False, or nothing.
#include "platform/lazy/LazyCall.h"

#include <GL/gl.h>
#include <GL/glx.h>

namespace {
// The functions the stand-ins below forward to, all looked up when libGL opens.
struct GlTable
{
    static constexpr char kSoname[] = "libGL.so.1";
    static constexpr const char* kNames[] = {
%(names)s};
};

template <typename Result>
Result Failed()
{
    return Result();
}
} // namespace

#define ZEPH_LAZY_GL(Result, name, parameters, arguments)                                           \\
    extern "C" Result name parameters                                                               \\
    {                                                                                               \\
        ZEPH_LAZY_REAL(GlTable, name);                                                              \\
        return real != nullptr ? real arguments : Failed<Result>();                                 \\
    }

"""


def render(names, found):
    missing = [name for name in names if name not in found]
    if missing:
        sys.exit("no declaration in %s for: %s" % (", ".join(HEADERS), " ".join(missing)))
    listed = []
    line = "       "
    for name in names:
        item = ' "%s",' % name
        if len(line) + len(item) > 110:
            listed.append(line)
            line = "       "
        line += item
    listed.append(line.rstrip(","))
    lines = [HEAD.replace("%(names)s", "\n".join(listed))]
    aliases = []
    for name in names:
        result, params = found[name]
        if "(*)" in result:
            alias = "Result_" + name
            aliases.append("using %s = %s;\n" % (alias, result))
            result = alias
        declared = "(%s)" % ", ".join("%s %s" % (kind, pname) for kind, pname in params)
        passed = "(%s)" % ", ".join(pname for _, pname in params)
        lines.append("ZEPH_LAZY_GL(%s, %s, %s, %s)\n" % (result, name, declared, passed))
    if aliases:
        lines.insert(1, "".join(aliases) + "\n")
    return "".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--add-from", nargs="*", default=[], metavar="BINARY")
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    names = set(read_names())
    for binary in options.add_from:
        names |= imported_names(binary)
    names = sorted(names)
    text = render(names, declarations())
    if options.check:
        with open(OUTPUT, encoding="utf-8") as file:
            if file.read() != text:
                sys.exit("%s is stale: run tools/make-lazy-gl.py" % OUTPUT)
        return
    with open(NAMES, "w", encoding="utf-8") as file:
        file.write("# The GL and GLX functions the plug-in module calls; tools/make-lazy-gl.py writes\n"
                   "# their stand-ins (platform/lazy/LazyGl.cpp) from this list.\n")
        file.write("".join(name + "\n" for name in names))
    with open(OUTPUT + ".tmp", "w", encoding="utf-8") as file:
        file.write(text)
    os.replace(OUTPUT + ".tmp", OUTPUT)


if __name__ == "__main__":
    main()
