// diagnostics_screenshots OUTPUT-DIRECTORY [OVERSEAS-BUNDLE]: renders the
// connection test window in each of its states and the environment report
// window as PNG files, in Japanese and, with the bundle, in English. Nothing
// is started.
#include "diagnosticswindows/ZuruzDialogProxyTest.h"
#include "diagnosticswindows/zarnDlgDxDiagWait.h"
#include "gui/ScreenshotMain.h"
#include "host/TextTable.h"

namespace {

QString Text(int number)
{
    return QString::fromStdString(Texts().Text(number));
}

void Render(ScreenshotSet& screenshots)
{
    const QString failed = Text(ConnectionTest::kFailedText);
    const struct {
        const char* name;
        QString text;
    } outcomes[] = {
        {"succeeded", Text(ConnectionTest::kSucceededText)},
        {"http_status", failed + "(ErrorCode: 404)"},
        {"no_network", failed + "(ErrorCode: 12029)"},
    };

    ZuruzDialogProxyTest testing({}, "unused/");
    screenshots.Save(testing, "proxy_test_testing");
    for (const auto& outcome : outcomes) {
        ZuruzDialogProxyTest ended({}, "unused/");
        ended.ShowOutcome(outcome.text);
        screenshots.Save(ended, QString("proxy_test_") + outcome.name);
    }

    zarnDlgDxDiagWait waiting("unused/", "unused");
    screenshots.Save(waiting, "environment_report_wait");
}

}  // namespace

int main(int argc, char** argv)
{
    return ScreenshotMain(argc, argv, Render);
}
