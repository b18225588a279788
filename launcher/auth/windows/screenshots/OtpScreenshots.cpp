// authwindows_screenshots OUTPUT-DIRECTORY: renders the one-time-password
// dialog as PNG files, with a Japanese and an English notice, to be looked at.
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "auth/LoginSession.h"
#include "authwindows/NoticeView.h"
#include "authwindows/ZuruzOtpDlg.h"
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

bool Save(QWidget& window, const QDir& directory, const QString& name)
{
    const QString path = directory.filePath(name + ".png");
    if (window.grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "authwindows_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: authwindows_screenshots OUTPUT-DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(".")) {
        std::fprintf(stderr, "authwindows_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }

    bool saved = true;
    for (const auto& [name, notice] : {std::pair{"otp_dialog_ja", kJapaneseNotice}, std::pair{"otp_dialog_en", kEnglishNotice}}) {
        ZuruzOtpDlg dialog{LoginSession{}};
        dialog.findChild<NoticeView*>("1114")->SetNotice(RtfReader::Read(notice));
        saved = Save(dialog, directory, name) && saved;
    }
    return saved ? 0 : 1;
}
