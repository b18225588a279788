# cmake -DINPUT=<file> -DOUTPUT=<source> -DHEADER=<header> -DFUNCTION=<name> -P EmbedTextFile.cmake
#
# Writes a C++ source whose function FUNCTION returns the bytes of INPUT, so a
# text file kept in the repository ships inside the program unchanged. Bytes
# rather than a string literal: any content is safe and no length limit applies.
foreach(required INPUT OUTPUT HEADER FUNCTION)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "EmbedTextFile.cmake needs -D${required}=...")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# 24 bytes to a line, each as 0xNN.
string(REPEAT "[0-9a-f][0-9a-f]" 24 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n        " hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(input_name "${INPUT}" NAME)

file(WRITE "${OUTPUT}" "// Generated from ${input_name} at build time; edit that file instead.
#include \"${HEADER}\"

std::string_view ${FUNCTION}()
{
    // One byte more than the file, so an empty file still gives an array.
    static const unsigned char bytes[] = {
        ${bytes}0x00};
    return {reinterpret_cast<const char*>(bytes), ${size}};
}
")
