# Writes a library's source into a C++ file as one raw string, so that the
# compiler carries it and never looks for a file when it runs:
#   cmake -DINPUT=standard.gloam -DOUTPUT=standard.cpp -DFUNCTION=standardLibrary -P embed-library.cmake
file(READ ${INPUT} text)
string(FIND "${text}" ")gloam\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end )gloam\"")
endif()
file(WRITE ${OUTPUT}.new "// Generated from ${INPUT} when the compiler is built; edit that file instead.
#include \"language/library.h\"

std::string_view language::${FUNCTION}() {
    static constexpr std::string_view text = R\"gloam(${text})gloam\";
    return text;
}
")
# Rewritten only when it changed, so that nothing is rebuilt for nothing.
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
