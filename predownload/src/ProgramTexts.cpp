/*
 * Builds the program's text table from the built-in Japanese table, and loads the overseas bundle
 * over it when the edition file in the program folder selects it.
 */
#include "predownload/ProgramTexts.h"

#include "PredownloadTextTable.h"
#include "app/LaunchFlags.h"

namespace {

constexpr const char* kEditionFile = "edition.txt";
constexpr const char* kOverseasBundle = "zarnpredownload_na.dll";

}  // namespace

TextTable ProgramTexts(const std::string& programFolder)
{
    TextTable texts(PredownloadTextTable());
    if (EditionFileSelectsOverseas(programFolder + kEditionFile))
        texts.LoadBundle(programFolder + kOverseasBundle);
    return texts;
}
