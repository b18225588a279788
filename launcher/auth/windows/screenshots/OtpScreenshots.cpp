// authwindows_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// one-time-password dialog as PNG files, with a Japanese notice and, with the
// bundle, in English with an English one, to be looked at.
#include "auth/LoginSession.h"
#include "authwindows/NoticeView.h"
#include "authwindows/OneTimePasswordDialog.h"
#include "gui/ScreenshotMain.h"
#include "otplogic/RtfReader.h"

namespace {

// Notices as an operator would write them: Shift-JIS RTF from a word
// processor, with a link field and an address in the text.
constexpr const char* kJapaneseNotice =
    R"({\rtf1\ansi\ansicpg932\deff0{\fonttbl{\f0\fnil\fcharset128 MS PGothic;}})"
    R"({\*\generator Riched20 10.0.19041}\f0\fs20 )"
    R"(\'83\'8f\'83\'93\'83\'5e\'83\'43\'83\'80\'83\'70\'83\'58\'83\'8f\'81\'5b\'83\'68\'82\'f0\'93\'fc\'97\'cd\'82\'b5\'82\'c4\'82\'ad\'82\'be\'82\'b3\'82\'a2\'81\'42\par )"
    R"(\'90\'dd\'92\'e8\'95\'fb\'96\'40\'82\'cd{\field{\*\fldinst{HYPERLINK "https://players.example/otp/"}})"
    R"({\fldrslt{\ul \'82\'b1\'82\'bf\'82\'e7}}}\'81\'42\par )"
    R"(https://players.example/support/\par })";

constexpr const char* kEnglishNotice =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0\fswiss Arial;}}\f0 Enter the one-time password from your app.\par )"
    R"(How to set it up: {\field{\*\fldinst HYPERLINK "https://players.example/otp/"}{\fldrslt here}}.\par )"
    R"(Help: https://players.example/support/\par })";

void Render(ScreenshotSet& screenshots)
{
    OneTimePasswordDialog dialog{LoginSession{}};
    dialog.findChild<NoticeView*>("1114")->SetNotice(
        RtfReader::Read(screenshots.Overseas() ? kEnglishNotice : kJapaneseNotice));
    screenshots.Save(dialog, "otp_dialog");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
