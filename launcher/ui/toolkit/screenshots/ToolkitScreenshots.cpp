// toolkit_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// toolkit's windows as PNG files in the launcher's Japanese texts and, with
// the bundle, in English, to be looked at.
#include "gui/ScreenshotMain.h"
#include "host/TextTable.h"
#include "toolkit/ConnectingWindow.h"
#include "toolkit/SplashWindow.h"
#include "toolkit/PrefixProgressWindow.h"
#include "toolkit/WarningDialog.h"
#include "toolkit/CloseQuestionDialog.h"

namespace {

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

void Render(ScreenshotSet& screenshots)
{
    // One text per style, as the launcher uses them: a notice, the
    // registration question (a server's text, in its edition's language), a
    // confirmation and a finished download.
    const QString registration =
        screenshots.Overseas()
            ? "This ID has not been registered for play yet. Register now? Pressing Yes opens your web browser. "
              "(A5010)"
            : "【利用未登録エラー】\nこのIDは利用登録がまだされていません。\n利用登録を行いますか？\n"
              "※「はい」を押すと、ブラウザーが起動します。(A5010)";
    const struct {
        int style;
        QString text;
    } warnings[] = {{0, Text(210)}, {1, registration}, {2, Text(207)}, {3, Text(119)}};
    for (const auto& warning : warnings) {
        WarningDialog dialog(warning.style);
        dialog.SetText(warning.text);
        screenshots.Save(dialog, QString("warning_style%1").arg(warning.style));
    }

    CloseQuestionDialog closing;
    screenshots.Save(closing, "warning_close");
    SplashWindow splash;
    screenshots.Save(splash, "splash");
    ConnectingWindow connecting;
    screenshots.Save(connecting, "connecting");
    PrefixProgressWindow prefix;
    screenshots.Save(prefix, "prefix_progress");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
