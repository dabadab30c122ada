// The standard library's regular expressions, for the tests that match text with them.
//
// GCC 12 at -O1 with the sanitizers reports the function members of <regex>'s automaton states as
// maybe used uninitialized (a false positive in the library's own code). The warning is silenced
// for the library's lines only, which this header brings in when it is the first of a
// translation unit (a unity batch) to include <regex>: include it instead of <regex>.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
