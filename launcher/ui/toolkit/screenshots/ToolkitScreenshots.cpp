// toolkit_screenshots OUTPUT-DIRECTORY: renders the toolkit's windows as PNG
// files, in the launcher's Japanese texts and in English, to be looked at.
#include <cstdio>

#include <QApplication>
#include <QDir>

#include "host/TextTable.h"
#include "toolkit/CConnectingDlg.h"
#include "toolkit/CDlgSplash.h"
#include "toolkit/ZuruzDlgWarning.h"
#include "toolkit/ZuruzDlgWarningClose.h"

namespace {

bool Save(QWidget& window, const QDir& directory, const QString& name)
{
    const QString path = directory.filePath(name + ".png");
    if (window.grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "toolkit_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: toolkit_screenshots OUTPUT-DIRECTORY\n");
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!directory.mkpath(".")) {
        std::fprintf(stderr, "toolkit_screenshots: cannot create %s\n", argv[1]);
        return 1;
    }

    // One text per style, as the launcher uses them: a notice, the
    // registration question, a confirmation and a finished download.
    const struct {
        int style;
        QString japanese;
        QString english;
    } warnings[] = {
        {0, Text(210), "The server is under maintenance.\nThe game cannot be started now."},
        {1,
         "【利用未登録エラー】\nこのIDは利用登録がまだされていません。\n利用登録を行いますか？\n"
         "※「はい」を押すと、ブラウザーが起動します。(A5010)",
         "This ID has not been registered for play yet. Register now? Pressing Yes opens your web browser. "
         "(A5010)"},
        {2, Text(207), "Reset all settings to their defaults?"},
        {3, Text(119), "The download has finished."},
    };
    bool saved = true;
    for (const auto& warning : warnings) {
        for (const auto& [language, text] : {std::pair{"ja", warning.japanese}, std::pair{"en", warning.english}}) {
            ZuruzDlgWarning dialog(warning.style);
            dialog.SetText(text);
            saved = Save(dialog, directory, QString("warning_style%1_%2").arg(warning.style).arg(language)) && saved;
        }
    }

    ZuruzDlgWarningClose closing;
    saved = Save(closing, directory, "warning_close_ja") && saved;
    CDlgSplash splash;
    saved = Save(splash, directory, "splash") && saved;
    CConnectingDlg connecting;
    saved = Save(connecting, directory, "connecting_ja") && saved;
    return saved ? 0 : 1;
}
