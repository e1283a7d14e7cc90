// The standard library: a game source of its own, built into the compiler,
// whose parts a game takes with `use standard`. The author's declarations
// come first, so that the author's rules are tried before the library's and
// the author's names win; a library declaration that the author has made
// already is dropped, and a part marked `if used` is kept only when something
// outside it names one of its declarations.
#pragma once

#include <string>
#include <string_view>

#include "language/syntax.h"

namespace language {

// The name the library's lines carry in diagnostics.
inline constexpr std::string_view standardLibraryFile = "standard.gloam";

// The library's source, toolkit/library/standard.gloam, embedded when the
// compiler is built.
std::string_view standardLibrary();

// The files of the game `gloam new NAME` starts, with "@NAME@" where its
// name goes: the source, a transcript that wins it, its README.
std::string_view starterGame();
std::string_view starterTranscript();
std::string_view starterReadme();

// The width the library's own texts are wrapped at when the game sets none.
inline constexpr int libraryWrap = 64;

// The file of the library's read-only copy in the user's cache (written by
// `gloam library --path`), standard-VERSION.gloam, and a place in the
// library as the same line of that copy, for an editor to open: the
// library's own name when no copy can be written.
std::string libraryCopyName();
Position inLibraryCopy(Position where);

// Whether a declaration or a name's place comes from the library.
inline bool fromLibrary(const Position& where) { return where.file == standardLibraryFile; }

// The author's tree with the library's kept declarations after its own, and
// the library's defaults in its settings (words in any case). Parts named in
// `without` are left out; problems go to `problems`, the library's own
// syntax errors to the report under its name.
Tree withLibrary(Tree author, Problems& problems);

// Appends to the vocabulary the lower case, UPPER case and Capitalised forms
// of each of its texts that it does not hold yet, each a synonym of its word.
// They come after every text written, so a text written always wins; the
// forms of texts written in lower case are added first.
struct Numbered;
void addCaseForms(Numbered& names);

// A text broken into printed lines of at most `width` characters at its
// blanks, the author's own line ends ('_') kept; `first` is how many columns
// the first line has used already ("You are " for a location). Words longer
// than the width go on a line of their own, and are returned in `tooLong`.
std::string wrapText(const std::string& text, int width, int first, std::vector<std::string>* tooLong = nullptr);

}  // namespace language
